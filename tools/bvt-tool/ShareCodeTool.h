#pragma once
// bvt-tool share-code and from-share-code: a character file as a share code and back.
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

// share-code FILE [--program FOLDER] [--raw]: prints the code of the character file (one line).
int shareCode(const QStringList &args, QTextStream &out, QTextStream &err);
// from-share-code CODE OUT [--program FOLDER] [--raw]: writes the character of the code to OUT as
// the editor saves it (CODE "-" reads the code from standard input). A code that is refused gives
// one line on stderr, exit code 1 and no file.
int fromShareCode(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
