#pragma once
// bvt-tool unpack: lays out a program folder from a packed service tree as a finished update run
// leaves it: the lists in res/ (the version answer as res/info.txt), every design, font and
// custom design file and every skill picture in gfx/, each checked against its list's MD5.
// The program files are not part of it. The installed program ships such a folder, and the
// start-up benchmark starts the program on one.
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

struct UnpackResult {
    int lists = 0;       // res/ files, res/info.txt included
    int pictures = 0;    // gfx/skills/
    int designFiles = 0; // gfx/design/: design and font lists
    int customFiles = 0; // gfx/custom/
};

// Throws FileError when a file of the tree is missing, differs from its checksum, or a file of
// the folder cannot be written. Names that would leave their folder are skipped, as the
// updater skips them.
UnpackResult unpackProgramFolder(const QString &tree, const QString &folder);

int unpack(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
