#pragma once
// bvt-tool search: the skills of a program folder's catalogue that the windows' search finds.
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

// search FOLDER TEXT [--raw]: one "skill=NAME" line per match in catalogue order (UTF-8), by the
// same rule as the search boxes of the skill list and the character editor.
int search(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
