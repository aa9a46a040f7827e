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

// The text with every control character (and the backslash) written as an escape ("\x1b",
// "\\"), so that texts from a list cannot act on the terminal or forge lines.
QString printableText(const QString &text);

// The output lines of a comparison, in order.
QStringList diffLines(const CatalogueComparison &comparison);

int diff(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
