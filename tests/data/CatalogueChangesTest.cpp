// Comparing two skill tables: skills matched by number, added, removed, or changed column by column.
#include "data/CatalogueChanges.h"
#include "data/IniFile.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

using Row = std::array<QByteArray, Catalogue::kColumns>;

// A skill row: every cell derived from the number, overridden where a case needs it.
Row skill(const QByteArray &number, std::map<int, QByteArray> cells = {})
{
    // Every cell defaults to "s<number>c<column>" (skill("7") has "s7c3" in column 3) and the
    // number column holds the number. Upkeep and Energy start at "0". Overrides are applied last,
    // so a case can replace any cell, including the costs.
    Row row;
    for (int c = 0; c < Catalogue::kColumns; ++c)
        row[size_t(c)] = c == Catalogue::Number ? number : "s" + number + "c" + QByteArray::number(c);
    row[Catalogue::Upkeep] = "0";
    row[Catalogue::Energy] = "0";
    for (const auto &[column, text] : cells)
        row[size_t(column)] = text;
    return row;
}

// Appends each row's cells column by column, so all columns stay the same length and row i of the
// catalogue is rows[i].
Catalogue table(const std::vector<Row> &rows)
{
    Catalogue cat;
    for (const Row &row : rows)
        for (int c = 0; c < Catalogue::kColumns; ++c)
            cat.mutableColumn(c).append(row[size_t(c)]);
    return cat;
}

// The result written as "removed=7", "added=7", "changed=7 0,3" (the change's columns), in order.
std::vector<std::string> described(const CatalogueComparison &comparison)
{
    std::vector<std::string> lines;
    for (const SkillChange &change : comparison.changes) {
        std::string line;
        switch (change.kind) {
        case SkillChange::Kind::Added:
            line = "added=" + change.number.toStdString();
            break;
        case SkillChange::Kind::Removed:
            line = "removed=" + change.number.toStdString();
            break;
        case SkillChange::Kind::Changed: {
            line = "changed=" + change.number.toStdString() + " ";
            // Changed columns are joined by commas in the order changedColumns gives, for example
            // "changed=5 6,7,8".
            const QList<int> columns = changedColumns(change);
            for (qsizetype i = 0; i < columns.size(); ++i)
                line += (i ? "," : "") + std::to_string(columns[i]);
            break;
        }
        }
        lines.push_back(line);
    }
    return lines;
}

struct ComparisonCase {
    const char *name;
    std::vector<Row> before;
    std::vector<Row> after;
    std::vector<std::string> expected;
};

// "rows in another order" yields nothing, so skills are matched by number, not position. Sorting
// is numeric: 9, 10, 11 with 100 unchanged, and the non-integer "abc" after 1 and 20. Rows
// numbered "None", which is what a row missing from its file reads as, count on neither side.
// Duplicate numbers pair first with first: dropping A from A,B compares A with B (changed column
// 0) and leaves one row removed.
std::vector<ComparisonCase> comparisonCases()
{
    return {
        {"identical tables", {skill("1"), skill("2")}, {skill("1"), skill("2")}, {}},
        {"rows in another order", {skill("1"), skill("2")}, {skill("2"), skill("1")}, {}},
        {"renamed skill",
         {skill("1"), skill("2", {{0, "Feuerball"}})},
         {skill("1"), skill("2", {{0, "Flammenball"}})},
         {"changed=2 0"}},
        {"moved to another class with another attribute",
         {skill("5", {{1, "Krieger"}, {3, "Taktik"}})},
         {skill("5", {{1, "Mönch"}, {3, "Heilgebete"}})},
         {"changed=5 1,3"}},
        {"a cost changed from 0", {skill("5")}, {skill("5", {{Catalogue::Energy, "10"}})}, {"changed=5 10"}},
        {"a cost set to 0",
         {skill("5", {{Catalogue::Adrenaline, "4"}})},
         {skill("5", {{Catalogue::Adrenaline, "0"}})},
         {"changed=5 13"}},
        {"description, picture and its checksum",
         {skill("5")},
         {skill("5", {{6, "Verursacht 8..20 Schaden"}, {7, "neu.jpg"}, {8, "0123"}})},
         {"changed=5 6,7,8"}},
        {"letter case counts", {skill("5", {{0, "Eisschild"}})}, {skill("5", {{0, "EisSchild"}})}, {"changed=5 0"}},
        {"added and removed, sorted by number",
         {skill("10"), skill("9"), skill("100")},
         {skill("100"), skill("11"), skill("9", {{2, "Elite-Fertigkeit"}})},
         {"changed=9 2", "removed=10", "added=11"}},
        {"numbers that are no integer come last",
         {skill("abc"), skill("20")},
         {skill("20", {{0, "x"}}), skill("1")},
         {"added=1", "changed=20 0", "removed=abc"}},
        {"empty before: everything added", {}, {skill("2"), skill("1")}, {"added=1", "added=2"}},
        {"empty after: everything removed", {skill("2"), skill("1")}, {}, {"removed=1", "removed=2"}},
        {"a row missing from its file is no skill",
         {skill("None"), skill("1")},
         {skill("1"), skill("None", {{0, "x"}})},
         {}},
        // A number twice: paired by occurrence; the first rows are the skills characters hold.
        {"number twice on both sides, second one changed",
         {skill("7", {{0, "A"}}), skill("7", {{0, "B"}})},
         {skill("7", {{0, "A"}}), skill("7", {{0, "C"}})},
         {"changed=7 0"}},
        {"number appears a second time",
         {skill("7", {{0, "A"}})},
         {skill("7", {{0, "A"}}), skill("7", {{0, "C"}})},
         {"added=7"}},
        {"first of two rows dropped",
         {skill("7", {{0, "A"}}), skill("7", {{0, "B"}})},
         {skill("7", {{0, "B"}})},
         {"removed=7", "changed=7 0"}},
    };
}

class CompareSkillTables : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(CompareSkillTables, ReportsTheChangesInOrder)
{
    const ComparisonCase &c = GetParam();
    const CatalogueComparison result = compareSkillTables(table(c.before), table(c.after));
    EXPECT_EQ(described(result), c.expected);
    // The per-kind totals in the result must match the changes actually listed, and empty() holds
    // exactly when no change is expected.
    int added = 0, removed = 0, changed = 0;
    for (const SkillChange &change : result.changes) {
        added += change.kind == SkillChange::Kind::Added;
        removed += change.kind == SkillChange::Kind::Removed;
        changed += change.kind == SkillChange::Kind::Changed;
    }
    EXPECT_EQ(result.added, added);
    EXPECT_EQ(result.removed, removed);
    EXPECT_EQ(result.changed, changed);
    EXPECT_EQ(result.empty(), c.expected.empty());
}

// Test names may hold only letters, digits and underscores, so each other character becomes '_':
// "identical tables" becomes "identical_tables".
INSTANTIATE_TEST_SUITE_P(Cases, CompareSkillTables, ::testing::ValuesIn(comparisonCases()),
                         [](const ::testing::TestParamInfo<ComparisonCase> &tested) {
                             std::string name;
                             for (const char *p = tested.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(CompareSkillTables, ChangesNameTheirRowsOnBothSides)
{
    const Catalogue before = table({skill("1"), skill("2"), skill("3")});
    const Catalogue after = table({skill("3", {{0, "neu"}}), skill("4"), skill("1")});
    const CatalogueComparison result = compareSkillTables(before, after);
    ASSERT_EQ(result.changes.size(), 3u);
    // A SkillChange holds its kind, number, row before, row after and a bit mask of changed
    // columns, with -1 for the side that lacks the row. Skill 3 sits at row 2 before and row 0
    // after, and bit 0 is the Name column. Skill 1 is unchanged and absent.
    EXPECT_EQ(result.changes[0], (SkillChange{SkillChange::Kind::Removed, "2", 1, -1, 0}));
    EXPECT_EQ(result.changes[1], (SkillChange{SkillChange::Kind::Changed, "3", 2, 0, 1u << 0}));
    EXPECT_EQ(result.changes[2], (SkillChange{SkillChange::Kind::Added, "4", -1, 1, 0}));
}

TEST(CompareSkillTables, EveryColumnButTheNumberIsCompared)
{
    // Column 5, where the skill number is kept, is the only column not compared. Changing any
    // other single column reports exactly that column.
    EXPECT_EQ(comparedColumns(), (QList<int>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}));
    for (int column : comparedColumns()) {
        const CatalogueComparison result =
            compareSkillTables(table({skill("1")}), table({skill("1", {{column, "anders"}})}));
        ASSERT_EQ(result.changes.size(), 1u) << column;
        EXPECT_EQ(changedColumns(result.changes[0]), QList<int>{column});
    }
}

// ---- Reading a skills file ----

QByteArray rowText(int row, const QByteArray &number, const QByteArray &name, int missingColumn = -1)
{
    // Writes section [row] with keys 0 to kColumns-1: the name in 0, the number in 5 and "x"
    // elsewhere. missingColumn leaves one key out.
    QByteArray text = "[" + QByteArray::number(row) + "]\n";
    for (int c = 0; c < Catalogue::kColumns; ++c)
        if (c != missingColumn)
            text += QByteArray::number(c) + "=" + (c == 0 ? name : c == 5 ? number : "x") + "\n";
    return text;
}

// Skills files of every irregular shape, scrambled byte for byte as given: the rows loadSkillFile
// gives are the rows LoadCatalogue gives for the same file, so both sides of a comparison agree.
TEST(LoadSkillFile, ReadsEveryRowAsTheCatalogueDoes)
{
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"a row missing, a key missing, a count far beyond",
         "[Info]\n0=2000000000\n" + rowText(0, "10", "Erster") + rowText(2, "12", "Dritter", Catalogue::Adrenaline)},
        {"rows out of order and repeated", "[Info]\n0=2\n" + rowText(2, "12", "C") + rowText(0, "10", "A")
                                               + rowText(1, "11", "B") + rowText(0, "99", "Wiederholt")},
        {"the count after the rows, lower than they are",
         rowText(0, "10", "A") + rowText(1, "11", "B") + rowText(2, "12", "C") + "[Info]\n0=1\n"},
        {"a row name with a leading zero is no row",
         "[Info]\n0=1\n" + rowText(0, "10", "A") + rowText(1, "11", "B").replace("[1]", "[01]")},
        {"no count", rowText(0, "10", "A")},
        {"empty", ""},
    };
    for (const auto &c : cases) {
        ProgramFolder folder;
        // The file is scrambled with XorText so that loadSkillFile with plain set to false and
        // LoadCatalogue both read it the same scrambled way.
        folder.writeRaw("res/skills.txt", XorText(c.text));
        catalogue().LoadCatalogue();
        Catalogue read;
        QString error;
        ASSERT_TRUE(loadSkillFile(folder.path("res/skills.txt"), false, read, &error)) << c.name;
        ASSERT_EQ(read.rowCount(), catalogue().rowCount()) << c.name;
        for (int r = 0; r < read.rowCount(); ++r)
            for (int column = 0; column < Catalogue::kColumns; ++column)
                EXPECT_EQ(read.cell(column, r), catalogue().cell(column, r))
                    << c.name << ": row " << r << " column " << column;
        // catalogue() is shared state, so it is cleared before the next case loads its own file.
        catalogue().clear();
    }
}

TEST(LoadSkillFile, ARowTheFileLacksIsNoSkill)
{
    ProgramFolder folder;
    folder.writeData("res/skills.txt",
                     "[Info]\n0=2\n" + rowText(0, "10", "Erster") + rowText(2, "12", "Dritter", Catalogue::Adrenaline));
    Catalogue cat;
    QString error;
    ASSERT_TRUE(loadSkillFile(folder.path("res/skills.txt"), false, cat, &error)) << error.toStdString();
    ASSERT_EQ(cat.rowCount(), 3);
    EXPECT_EQ(cat.cell(Catalogue::Number, 1), QByteArrayView("None"));
    EXPECT_EQ(cat.cell(Catalogue::Name, 2), QByteArrayView("Dritter"));
    EXPECT_EQ(cat.cell(Catalogue::Adrenaline, 2), QByteArrayView("None"));
    EXPECT_EQ(described(compareSkillTables(cat, Catalogue())), (std::vector<std::string>{"removed=10", "removed=12"}));
}

TEST(LoadSkillFile, PlainFormOnRequest)
{
    ProgramFolder folder;
    // Plain CRLF text is read when the plain flag is true; a count of 0 still gives one row.
    folder.writeRaw("skills.txt", "[Info]\r\n0=0\r\n" + rowText(0, "4", "Klar").replace("\n", "\r\n"));
    Catalogue cat;
    QString error;
    ASSERT_TRUE(loadSkillFile(folder.path("skills.txt"), true, cat, &error)) << error.toStdString();
    ASSERT_EQ(cat.rowCount(), 1);
    EXPECT_EQ(cat.cell(Catalogue::Name, 0), QByteArrayView("Klar"));
    EXPECT_EQ(cat.cell(Catalogue::Adrenaline, 0), QByteArrayView("x"));
    // The same plain bytes read scrambled hold no skill, and are no error.
    ASSERT_TRUE(loadSkillFile(folder.path("skills.txt"), false, cat, &error));
    // The second load replaced the earlier row with nothing that counts as a skill, so the
    // comparison against an empty catalogue is empty.
    EXPECT_TRUE(compareSkillTables(cat, Catalogue()).empty());
}

TEST(LoadSkillFile, AnEmptyFileReplacesTheSkillsAndNothingElse)
{
    ProgramFolder folder;
    folder.writeRaw("res/skills.txt", "");
    Catalogue cat = table({skill("1")});
    cat.mutableClassList().append("Krieger");
    QString error;
    ASSERT_TRUE(loadSkillFile(folder.path("res/skills.txt"), false, cat, &error));
    // The skills are gone, so comparing with one skill reports it as added. The class list is kept
    // and the empty file is not rewritten.
    EXPECT_EQ(described(compareSkillTables(cat, table({skill("1")}))), std::vector<std::string>{"added=1"});
    ASSERT_EQ(cat.classList().size(), 1);
    EXPECT_EQ(cat.classList().at(0), QByteArrayView("Krieger"));
    EXPECT_EQ(folder.readRaw("res/skills.txt"), QByteArray());
}

TEST(LoadSkillFile, MissingOrUnreadableFileIsAnErrorAndNothingIsCreated)
{
    ProgramFolder folder;
    Catalogue cat;
    QString error;
    // Unlike LoadCatalogue, which creates a missing skills file, loadSkillFile fails, names the
    // path in the error and creates nothing.
    EXPECT_FALSE(loadSkillFile(folder.path("res/skills.txt"), false, cat, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("res/skills.txt"))) << error.toStdString();
    EXPECT_FALSE(folder.exists("res/skills.txt"));

    // A folder where the file should be cannot be read (the tests run as root, so no mode would do).
    ASSERT_TRUE(QDir().mkpath(folder.path("res/skills.prev.txt")));
    error.clear();
    EXPECT_FALSE(loadSkillFile(folder.path("res/skills.prev.txt"), false, cat, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
