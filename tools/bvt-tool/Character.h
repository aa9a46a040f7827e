#pragma once
// bvt-tool character: prints a character file as the editor loads it.
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

// character FILE [--program FOLDER] [--raw]: key=value lines (name, class1, class2, filter0..7,
// one skill line per skill in the editor's order), UTF-8. FOLDER's catalogue turns skill numbers
// into names and its language file gives the defaults; without it numbers stay as stored.
int character(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
