/*
 * Tests the grid model that shows catalogue rows in five columns, with the attribute placed before
 * the type. They cover the raw and the displayed cell texts, the single empty row the model keeps
 * when no row passes, and the sort text that gridSortText builds. They also check locale-aware
 * sorting with whole-row tie breaking, stable order for rows that differ only in letter case, and
 * that both collation methods give the same order. The fixture fills a five-row catalogue before
 * each test, and the model reads it in place. Each test therefore picks its rows with showAllRows
 * or setRows before it sorts or reads cells.
 */
#include "browsing/core/SkillGridModel.h"

#include "browsing/BrowsingFixtures.h"

#include <gtest/gtest.h>

namespace bvt::test {
namespace {

class SkillGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Catalogue rows 0 to 4 in this order. The fields run name, class, type, attribute and
        // chapter, while the grid shows attribute and type the other way round.
        addRows(cat, {
                         {"Birne", "Magier", "Standard", "Zauber", "K1"},
                         {"\xC4pfel", "Krieger", "Elite-Fertigkeit", "Kraft", "K2"},
                         {"Apfel", "Magier", "Standard", "Zauber", "K1"},
                         {"Zorn", "Krieger", "Standard", "Kraft", "K2"},
                         {"Citrus", "Krieger", "Elite-Fertigkeit", "Kraft", "K2"},
                     });
    }
    // Collects the display text of every grid row in one grid column, top to bottom, so a test can
    // compare a whole column after a sort in one expectation.
    std::vector<QString> column(int gridColumn) const
    {
        std::vector<QString> texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts.push_back(model.index(r, gridColumn).data().toString());
        return texts;
    }

    Catalogue cat;
    // Declared after cat because members are built in declaration order and the model is
    // constructed from cat.
    SkillGridModel model{cat};
};

TEST_F(SkillGrid, ShowsTheAttributeBeforeTheType)
{
    model.showAllRows();
    // Both counts are five: the five catalogue rows and the five grid columns.
    ASSERT_EQ(model.rowCount(), 5);
    ASSERT_EQ(model.columnCount(), 5);
    // Row 1 is the second catalogue row, and grid column 2 holds its attribute "Kraft" while
    // column 3 holds its type.
    const QStringList row1{QString::fromUtf8("Äpfel"), "Krieger", "Kraft", "Elite-Fertigkeit", "K2"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(model.index(1, c).data().toString(), row1[c]) << "grid column " << c;
    // cellBytes gives the cell as the catalogue stores it in its single-byte code page, while
    // data() gives the converted text checked above.
    EXPECT_EQ(model.cellBytes(1, 0), "\xC4pfel");
    // Cells can be selected but never edited.
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsSelectable));
}

TEST_F(SkillGrid, NoPassingRowLeavesOneEmptyRow)
{
    int resets = 0;
    // Counts model resets so the test can check that setRows replaces the rows in exactly one
    // reset.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    model.setRows({});
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(model.rowCount(), 1);
    // The one remaining row maps to catalogue row -1, which stands for "no row", and its five
    // cells read as empty text.
    EXPECT_EQ(model.catalogueRow(0), -1);
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(model.index(0, c).data().toString().isEmpty());
    // Sorting the lone empty row leaves it as it is.
    model.sortByColumn(2);
    EXPECT_EQ(model.rows(), std::vector<int>{-1});

    Catalogue empty;
    // An empty catalogue reaches the same one-row state through showAllRows.
    SkillGridModel emptyModel(empty);
    emptyModel.showAllRows();
    EXPECT_EQ(emptyModel.rows(), std::vector<int>{-1});
}

TEST_F(SkillGrid, SortTextIsTheCellThenTheWholeRow)
{
    // Catalogue row 0 sorted by grid column 2 gives its attribute "Zauber", then "@", then all
    // five grid cells in grid order (Birne, Magier, Zauber, Standard, K1), each ended by CR LF.
    EXPECT_EQ(gridSortText(cat, 0, 2), QStringLiteral("Zauber@Birne\r\nMagier\r\nZauber\r\nStandard\r\nK1\r\n"));
    // Row -1 gives an empty cell, "@" and five empty fields, each still followed by CR LF.
    EXPECT_EQ(gridSortText(cat, -1, 0), QStringLiteral("@\r\n\r\n\r\n\r\n\r\n"));
}

TEST_F(SkillGrid, SortsByNameWithLocaleRules)
{
    model.showAllRows();
    model.sortByColumn(0);
    // "Äpfel" sorts with the A (not after "Zorn" as its byte would), and before "Apfel" because the
    // whole sort texts are compared: their class (Krieger before Magier) decides before the accent.
    EXPECT_EQ(column(0), (std::vector<QString>{QString::fromUtf8("Äpfel"), "Apfel", "Birne", "Citrus", "Zorn"}));
}

TEST_F(SkillGrid, EqualCellsAreOrderedByTheRowTextAndEveryClickSortsAscending)
{
    // Starts from a shuffled order so that the result cannot just be the input order.
    model.setRows({3, 0, 1, 2, 4});
    for (int click = 0; click < 2; ++click) {
        // Both elite rows are Krieger, so the name decides and Äpfel comes before Citrus; the
        // standard rows then run Apfel, Birne, Zorn. The second click gives the same ascending
        // order.
        model.sortByColumn(3); // type
        EXPECT_EQ(column(3),
                  (std::vector<QString>{"Elite-Fertigkeit", "Elite-Fertigkeit", "Standard", "Standard", "Standard"}));
        EXPECT_EQ(column(0), (std::vector<QString>{QString::fromUtf8("Äpfel"), "Citrus", "Apfel", "Birne", "Zorn"}))
            << "click " << click;
    }
}

TEST(SkillGridCase, TextsDifferingOnlyInCaseSortAsEqual)
{
    Catalogue cat;
    addRows(cat, {
                     {"Citrus", "MAGIER", "Standard", "Zauber", "K1"},
                     {"Birne", "Magier", "Standard", "Zauber", "K1"},
                     {"Apfel", "magier", "Standard", "Zauber", "K1"},
                     {"apfel", "Magier", "Standard", "Zauber", "K1"},
                     {"Apfel", "Magier", "Standard", "Zauber", "K1"},
                 });
    SkillGridModel model(cat);
    // The rows have classes MAGIER, Magier and magier, which compare as equal, so the names order
    // them: Apfel (2), Birne (1), Citrus (0).
    model.setRows({0, 1, 2});
    model.sortByColumn(1); // the class differs only in case: the names decide
    EXPECT_EQ(model.rows(), (std::vector<int>{2, 1, 0}));
    // Rows equal but for letter case keep the order they had.
    model.setRows({3, 4});
    model.sortByColumn(0);
    EXPECT_EQ(model.rows(), (std::vector<int>{3, 4}));
    // The same two rows in reverse input order come out reversed, which shows the sort keeps input
    // order instead of ordering by case.
    model.setRows({4, 3});
    model.sortByColumn(0);
    EXPECT_EQ(model.rows(), (std::vector<int>{4, 3}));
}

TEST_F(SkillGrid, BothCollationMethodsGiveTheSameOrder)
{
    // Appends catalogue rows 5 to 8: a pair that differs only in case, and two chapters where one
    // is a prefix of the other.
    addRows(cat, {{"apfel", "Magier", "Standard", "Zauber", "K1"},
                  {"Apfel", "Magier", "Standard", "Zauber", "K1"},
                  {"Kapitel", "Magier", "Standard", "Zauber", "Kapitel 1"},
                  {"Kapitel", "Magier", "Standard", "Zauber", "Kapitel"}});
    // Runs backwards and ends with the empty-row marker -1, so both methods must order the marker
    // as well as real rows.
    const std::vector<int> rows{8, 7, 6, 5, 4, 3, 2, 1, 0, -1};
    for (int c = 0; c < SkillGridModel::kColumns; ++c)
        EXPECT_EQ(sortRowsForColumn(cat, rows, c, CollationMethod::SortKeys),
                  sortRowsForColumn(cat, rows, c, CollationMethod::CompareTexts))
            << "grid column " << c;
}

} // namespace
} // namespace bvt::test
