#pragma once
// bvt-tool diff OLD NEW [--raw]: the skill changes from one skill list to another. OLD and NEW are
// program folders (their res/skills.txt) or skills files, scrambled unless --raw. One line per
// change, sorted by skill number then column: "added=NUMBER", "removed=NUMBER", or
// "changed=NUMBER COLUMN" once per changed column. Exit code 0 without changes, 1 with changes,
// 2 on an error (one line on stderr).
#include <QStringList>
#include <QTextStream>

namespace bvt {
struct CatalogueComparison;
}

namespace bvt::tool {

// The output lines of a comparison, in order.
QStringList diffLines(const CatalogueComparison &comparison);

int diff(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
