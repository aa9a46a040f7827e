#pragma once
// bvt-tool library: the characters of a folder tree that the library window's search finds.
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

// library FOLDER [--search TEXT] [--program F] [--raw]: one "character=PATH" line per matching
// character (PATH below FOLDER, '/'-separated), sorted by path; files that hold no character are
// not printed. Exit 0 when some match, 1 when none does, 2 on an error (one "error:" line).
int library(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
