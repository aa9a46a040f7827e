#pragma once
// bvt-tool character: prints a character file as the editor loads it.
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace bvt::tool {

// character FILE [--program FOLDER] [--raw]: key=value lines (name, class1, class2, filter0..7,
// one skill line per skill in the editor's order), UTF-8. FOLDER's catalogue turns skill numbers
// into names and its language file gives the defaults; without it numbers stay as stored.
int character(const QStringList &args, QTextStream &out, QTextStream &err);

// Reading a missing character file would create it: true when the file is there and readable,
// else one error line.
bool checkReadable(const QString &path, QTextStream &err);
// The catalogue and language file of a program folder, as the editor has them; without a folder
// the catalogue is empty and every language text is empty.
void loadProgramFolder(const std::optional<QString> &folder);

} // namespace bvt::tool
