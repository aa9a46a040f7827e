#pragma once
// What changed between two skill tables: skills are matched by their skill number (column 5) and
// are added, removed, or changed in one or more of the other thirteen columns. No windows here:
// the changes window, the touched characters and bvt-tool diff all work from this result.
#include "data/Catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

namespace bvt {

struct SkillChange {
    enum class Kind : uint8_t { Removed, Added, Changed };

    Kind kind = Kind::Changed;
    QByteArray number;
    // The skill's row in the earlier table (removed, changed) and in the later one (added,
    // changed); -1 where the skill has no row.
    int before = -1;
    int after = -1;
    // Changed: bit c is set when column c differs (never bit 5, the key).
    uint16_t columns = 0;

    bool columnChanged(int column) const { return (columns >> column) & 1u; }
    bool operator==(const SkillChange &) const = default;
};

struct CatalogueComparison {
    // Sorted by skill number (numerically; numbers that are no integer after all others, by their
    // bytes), then removed before added before changed; the pairs of a repeated number in row order.
    std::vector<SkillChange> changes;
    int added = 0;
    int removed = 0;
    int changed = 0;

    bool empty() const { return changes.empty(); }
};

// Compares two skill tables (only the 14 columns are read). A number that stands in several rows of
// a table is paired by occurrence: its first row before with its first row after, the second with the
// second, and so on; the rows left over are removed or added. (The character files name a skill by
// its number, and the program takes the first row with that number, so the first occurrences are the
// skills that characters hold.) A row whose number reads "None" (a row missing from its file) is no
// skill and is left out.
CatalogueComparison compareSkillTables(const Catalogue &before, const Catalogue &after);

// The compared columns in order: every column but the skill number.
const QList<int> &comparedColumns();
// The columns of a change's bit set, in order.
QList<int> changedColumns(const SkillChange &change);

// Reads the skill rows of a skills file into the table's 14 columns (nothing else of `into` is
// touched): scrambled, or plain text when `plain` is set. Rows are read exactly as the catalogue
// reads res/skills.txt; a row the file lacks reads "None" throughout, which the comparison leaves
// out, so an empty file has no skills. Never creates or changes the file. False with *error set
// when it cannot be read.
// A file larger than maxBytes is refused before it is read.
bool loadSkillFile(const QString &path, bool plain, Catalogue &into, QString *error,
                   qint64 maxBytes = qint64(std::numeric_limits<int32_t>::max()));

} // namespace bvt
