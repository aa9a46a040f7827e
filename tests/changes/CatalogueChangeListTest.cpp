// The changes window's table, the columns of a change and the changed value ranges of a description.
#include "browsing/BrowsingFixtures.h"

#include "changes/core/CatalogueChangeList.h"
#include "presentation/core/Language.h"

#include <gtest/gtest.h>

#include <string>

namespace bvt::test {
namespace {

// Builds a QString from UTF-8 so that literals such as "Geändert" or "Keine → Mönch" hold the same
// characters as the texts the list returns.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// The ranges as the texts they cover.
std::vector<std::string> covered(QStringView text, const std::vector<TextRange> &ranges)
{
    std::vector<std::string> out;
    // Each range is cut from the text by its start and length. The output keeps the order of the
    // ranges, so the expectations also check order, and an empty range list gives an empty vector.
    for (const TextRange &r : ranges)
        out.push_back(text.mid(r.start, r.length).toString().toStdString());
    return out;
}

// One table row: the two descriptions, and the exact substrings expected to be marked in each. An
// empty vector means nothing is marked on that side.
struct RangeCase {
    const char *name;
    const char *before;
    const char *after;
    std::vector<std::string> changedBefore;
    std::vector<std::string> changedAfter;
};

TEST(ChangedValueRanges, MarksTheRangesWhoseValuesChanged)
{
    // In "second of two changed" only 3..12 → 4..14 is marked while 10..20 stays unmarked. An
    // added or removed range is marked only on the side that has it, and changed words with equal
    // values mark nothing.
    const RangeCase cases[] = {
        {"same text", "Verursacht 5..17 Schaden", "Verursacht 5..17 Schaden", {}, {}},
        {"one range changed", "Verursacht 5..17 Schaden", "Verursacht 8..20 Schaden", {"5..17"}, {"8..20"}},
        {"second of two changed",
         "Lied. 10..20 Sekunden lang 3..12 Schaden mehr",
         "Lied. 10..20 Sekunden lang 4..14 Schaden mehr",
         {"3..12"},
         {"4..14"}},
        {"range added", "Heilt 5..10 Leben", "Heilt 5..10 Leben und 2..4 Energie", {}, {"2..4"}},
        {"range removed", "Heilt 5..10 Leben und 2..4 Energie", "Heilt 5..10 Leben", {"2..4"}, {}},
        {"words changed, values kept", "Heilt 5..10 Leben", "Heilt sofort 5..10 Leben", {}, {}},
        {"no ranges at all", "Haltung ohne Werte", "Haltung mit anderen Worten", {}, {}},
    };
    for (const RangeCase &c : cases) {
        const QString before = text(c.before);
        const QString after = text(c.after);
        const ChangedRanges changed = changedValueRanges(before, after);
        // The case name is streamed into the failure message, so a failing row of the table can be
        // identified.
        EXPECT_EQ(covered(before, changed.before), c.changedBefore) << c.name;
        EXPECT_EQ(covered(after, changed.after), c.changedAfter) << c.name;
    }
}

// Earlier: 1 Hieb (Krieger), 2 Schild (Krieger), 3 Licht (Keine). Later: Hieb with energy, Licht
// moved to Mönch, Schild gone, 4 Ruf (Mönch) new.
class ChangeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto before = std::make_unique<Catalogue>();
        addRows(*before, {{"Hieb", "Krieger", "Standard", "Taktik", "Erwachen", "1", "Trifft 5..17 mal"},
                          {"Schild", "Krieger", "Standard", "Taktik", "Erwachen", "2"},
                          {"Licht", "Keine", "Standard", "Allgemein", "Erwachen", "3"}});
        // The later rows are out of number order (3, 1, 4), which the row-order test relies on.
        // Hieb's 10 is the only nonzero entry of its five values, and row 0 reports that change as
        // Energie.
        addRows(after, {{"Licht", "M\xF6nch", "Standard", "Heilgebete", "Erwachen", "3"},
                        {"Hieb",
                         "Krieger",
                         "Standard",
                         "Taktik",
                         "Erwachen",
                         "1",
                         "Trifft 5..17 mal",
                         "skill.jpg",
                         {"0", "10", "0", "0", "0"}},
                        {"Ruf", "M\xF6nch", "Elite-Fertigkeit", "Heilgebete", "Eiskrone", "4"}});
        // The comparison must be built while before still points to its catalogue, because the
        // next line moves the pointer into the list and leaves it null.
        CatalogueComparison comparison = compareSkillTables(*before, after);
        list.setComparison(std::move(before), after, std::move(comparison));
    }

    // Reads the displayed text of every column of row r, in column order.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < list.columnCount(); ++c)
            cells << list.data(list.index(r, c)).toString();
        return cells;
    }

    // Reads only the rows the list currently shows, so after applyFilter it gives the numbers that
    // passed the filter.
    QStringList numbersShown() const
    {
        QStringList numbers;
        for (int r = 0; r < list.rowCount(); ++r)
            numbers << list.data(list.index(r, CatalogueChangeList::NumberColumn)).toString();
        return numbers;
    }

    ProgramFolder folder; // no language file: the no-filter texts are empty
    Catalogue after;
    CatalogueChangeList list;
};

TEST_F(ChangeListTest, OneRowPerChangedSkillInNumberOrder)
{
    // Columns are kind, number, name, class and the names of the changed columns. A changed class
    // shows as "earlier → later", and removed or new skills leave the last column empty.
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(row(0), (QStringList{text("Geändert"), "1", "Hieb", "Krieger", "Energie"}));
    EXPECT_EQ(row(1), (QStringList{"Entfernt", "2", "Schild", "Krieger", ""}));
    EXPECT_EQ(row(2), (QStringList{text("Geändert"), "3", "Licht", text("Keine → Mönch"), "Klasse, Attribut"}));
    EXPECT_EQ(row(3), (QStringList{"Neu", "4", "Ruf", text("Mönch"), ""}));
    // Row indices run from 0 to 3, so 4 is past the end and gives no change.
    EXPECT_EQ(list.changeAt(4), nullptr);
    EXPECT_EQ(list.skillName(*list.changeAt(1)), "Schild");
}

TEST_F(ChangeListTest, TheClassFilterFindsASkillUnderItsEarlierAndItsLaterClass)
{
    const struct {
        const char *classText;
        QStringList numbers;
    } cases[] = {
        {"Krieger", {"1", "2"}}, {"Keine", {"3"}}, {"M\xF6nch", {"3", "4"}}, {"Druide", {}}, {"", {"1", "2", "3", "4"}},
    };
    for (const auto &c : cases) {
        FilterTexts boxes;
        boxes.classText = c.classText;
        list.applyFilter(boxes);
        EXPECT_EQ(numbersShown(), c.numbers) << c.classText;
    }
    // A fresh FilterTexts is used, so only the type filter applies and leaves the Elite-Fertigkeit
    // skill Ruf.
    FilterTexts elite;
    elite.typeText = "Elite-Fertigkeit";
    list.applyFilter(elite);
    EXPECT_EQ(numbersShown(), QStringList{"4"});
}

TEST_F(ChangeListTest, NoFilterTextsOfTheLanguageFileShowEverything)
{
    // With the language file loaded, box texts equal to its no-filter texts filter nothing.
    // Changing only the chapter then narrows the list to Ruf.
    writeLanguage(folder, kGermanFilterTexts);
    ASSERT_TRUE(LoadLanguageAndSkin());
    FilterTexts boxes{"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};
    list.applyFilter(boxes);
    EXPECT_EQ(list.rowCount(), 4);
    boxes.chapterText = "Eiskrone";
    list.applyFilter(boxes);
    EXPECT_EQ(numbersShown(), QStringList{"4"});
}

TEST_F(ChangeListTest, ColumnDifferencesOfEachKind)
{
    // Row 2 is Licht. Only its differing columns are listed, class before attribute.
    const SkillChange &changed = *list.changeAt(2);
    EXPECT_EQ(columnDifferences(changed, list.before(), list.after()),
              (std::vector<ColumnDifference>{{Catalogue::Class, "Keine", "M\xF6nch"},
                                             {Catalogue::Attribute, "Allgemein", "Heilgebete"}}));

    // A removed skill yields one entry per compared column, with its earlier value and an empty
    // later value, from Name through Adrenaline.
    const std::vector<ColumnDifference> removed = columnDifferences(*list.changeAt(1), list.before(), list.after());
    ASSERT_EQ(removed.size(), size_t(comparedColumns().size()));
    EXPECT_EQ(removed.front(), (ColumnDifference{Catalogue::Name, "Schild", ""}));
    EXPECT_EQ(removed.back(), (ColumnDifference{Catalogue::Adrenaline, "0", ""}));

    // For a new skill the earlier values are empty, and index 1 is the Class column.
    const std::vector<ColumnDifference> added = columnDifferences(*list.changeAt(3), list.before(), list.after());
    ASSERT_EQ(added.size(), size_t(comparedColumns().size()));
    EXPECT_EQ(added[1], (ColumnDifference{Catalogue::Class, "", "M\xF6nch"}));
}

} // namespace
} // namespace bvt::test
