// The text search over skill names and descriptions, alone and together with the filter boxes.
#include "browsing/core/SkillFilters.h"
#include "browsing/core/SkillSearch.h"

#include "browsing/BrowsingFixtures.h"
#include "presentation/core/Language.h"

#include <gtest/gtest.h>

namespace bvt::test {
namespace {

// The placeholder text of each box in FilterTexts order (class, type, attribute, chapter); boxes
// holding these texts filter nothing.
const FilterTexts kNoFilter{"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};

class SkillSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Catalogue rows 0 to 4; the fields run name, class, type, attribute, chapter, number and
        // description, with row 4 having an empty description.
        addRows(cat,
                {
                    {"Feuerball", "Magier", "Standard", "Feuermagie", "Eins", "1", "Schleudert eine Kugel aus Feuer."},
                    {"\xDC"
                     "berhitzen",
                     "Magier", "Elite-Fertigkeit", "Feuermagie", "Zwei", "2",
                     "Das Ziel gl\xFC"
                     "ht 5..10 Sekunden."},
                    {"Heilung", "M\xF6nch", "Standard", "Heilgebete", "Eins", "3", "Heilt 20..40 Leben."},
                    {"Stra\xDF"
                     "enkampf",
                     "Krieger", "Standard", "St\xE4rke", "Zwei", "4", "Nahkampf auf der STRASSE."},
                    {"Kugelblitz", "Magier", "Standard", "Luftmagie", "Eins", "5", ""},
                });
        // Writes the filter placeholders into a language file and loads it, so the boxes'
        // placeholder texts are the loaded ones when passingRows runs.
        writeLanguage(folder, kGermanFilterTexts);
        ASSERT_TRUE(LoadLanguageAndSkin());
    }
    // Sets the search text on a copy of the boxes and runs a pass without hooks. The pass
    // therefore cannot be abandoned, and value() always holds the passing rows.
    std::vector<int> rows(const QString &text, FilterTexts boxes = kNoFilter) const
    {
        boxes.search = text;
        return passingRows(cat, boxes).value();
    }
    // Skips the boxes and the text conversion: builds the search straight from code-page bytes and
    // tries every catalogue row with matches.
    std::vector<int> rowsForBytes(const QByteArray &text) const
    {
        const SkillSearch search = SkillSearch::fromBytes(text);
        std::vector<int> found;
        for (int row = 0; row < cat.rowCount(); ++row)
            if (search.matches(cat, row))
                found.push_back(row);
        return found;
    }

    ProgramFolder folder;
    Catalogue cat;
};

TEST_F(SkillSearchTest, NameOrDescriptionContainsTheTextInAnyLetterCase)
{
    struct Case {
        const char *text;
        std::vector<int> rows;
    };
    // Each case pairs a typed UTF-8 text with the catalogue rows whose name or description must
    // contain it; the empty search passes all five.
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4}},
        {"kugel", {0, 4}}, // description of 0, name of 4
        {"KUGEL", {0, 4}},
        {"feuer", {0}}, // the attribute column is not searched
        {"\xC3\x9C"
         "BERHITZ",
         {1}}, // Ü typed for ü/Ü
        {"\xC3\xBC"
         "berhitz",
         {1}},
        {"GL\xC3\x9C"
         "HT",
         {1}},                // Ü in the description
        {"m\xC3\xB6nch", {}}, // class column not searched
        {"stra\xC3\x9F"
         "e",
         {3}},            // ß has no capital in the code page: matches itself only
        {"strasse", {3}}, // ... so "STRASSE" in the description matches "strasse"
        {"5..10", {1}},
        {"ball.", {}},
        {"Feuer.", {0}},
        {"Heilt 20..40 Leben.", {2}},
        {"Heilt 20..40 Leben. ", {}}, // longer than the description
        {"x", {}},
    };
    // The case text is streamed into each failure message so a failing case names itself.
    for (const Case &c : cases)
        EXPECT_EQ(rows(QString::fromUtf8(c.text)), c.rows) << c.text;
}

TEST_F(SkillSearchTest, ATextTheCodePageCannotSpellMatchesNothing)
{
    // toAnsi would turn these into '?', which must not be searched for.
    addRows(cat, {{"Frage?", "Magier", "Standard", "Feuermagie", "Eins", "6", "Was? Wo?"}});
    // A literal "?" still matches row 5, whose name and description contain one.
    EXPECT_EQ(rows(QStringLiteral("?")), std::vector<int>{5});
    EXPECT_TRUE(rows(QString::fromUtf8("Frage\xE2\x80\xBD")).empty()); // interrobang
    EXPECT_TRUE(rows(QString::fromUtf8("\xC5\x81")).empty());          // Ł
    // The search is not empty, so it filters everything out instead of letting every row pass.
    EXPECT_FALSE(SkillSearch(QString::fromUtf8("\xC5\x81")).isEmpty());
}

TEST_F(SkillSearchTest, CombinesWithTheFilterBoxes)
{
    // magier filters the class only; elite adds the elite type on top of it.
    FilterTexts magier = kNoFilter;
    magier.classText = "Magier";
    FilterTexts elite = magier;
    elite.typeText = "Elite-Fertigkeit";
    // Rows 0 and 4 both belong to Magier and contain "kugel", so the class filter keeps both.
    EXPECT_EQ(rows(QStringLiteral("kugel"), magier), (std::vector<int>{0, 4}));
    // Both kugel rows are Standard, so adding the elite type leaves nothing.
    EXPECT_EQ(rows(QStringLiteral("kugel"), elite), std::vector<int>{});
    EXPECT_EQ(rows(QStringLiteral(""), elite), std::vector<int>{1});
    // Row 1 is the only Magier elite row, and its description holds "Sekunden" in another case.
    EXPECT_EQ(rows(QStringLiteral("SEKUNDEN"), elite), std::vector<int>{1});
}

TEST_F(SkillSearchTest, MatchesTheCatalogueByteForByteAcrossLongTexts)
{
    // A needle longer than the shift table's reach and one that only matches at the very end.
    const QByteArray tail(300, 'a');
    // Builds 1000 'b's, then the 300 'a's, then a final 'Z', so the long needle below can only
    // match at the very end.
    const QByteArray description = QByteArray(1000, 'b') + tail + "Z";
    addRows(cat, {{"Lang", "Magier", "Standard", "Feuermagie", "Eins", "7", description}});
    // Lower-case "z" meets the final 'Z', showing that case is ignored at the end of the text.
    EXPECT_EQ(rowsForBytes(tail + "z"), std::vector<int>{5});
    // No 'b' follows the run of 'a's, so this needle matches nowhere.
    EXPECT_TRUE(rowsForBytes("b" + tail + "b").empty());
    // Matches where the 'b's meet the 'a's, with the capital A in the needle.
    EXPECT_EQ(rowsForBytes("bbA"), std::vector<int>{5});
    // Both spellings of the rarest letter are looked for, whichever comes first.
    EXPECT_EQ(rowsForBytes("qUALM"), std::vector<int>{});
    // Adds row 6, whose description holds the needle in upper and lower case as well as another
    // word that starts with q.
    addRows(cat, {{"Qualm", "Magier", "Standard", "Feuermagie", "Eins", "8", "quer und QUALM und qualm"}});
    EXPECT_EQ(rowsForBytes("qUALM"), std::vector<int>{6});
    // The match spans two words and a space.
    EXPECT_EQ(rowsForBytes("r und q"), std::vector<int>{6});
}

TEST_F(SkillSearchTest, CandidatesTheCatalogueLacksPassOnlyWhenNothingFilters)
{
    // The candidate at position 1 is -1, a row the catalogue does not have.
    const std::vector<int> candidates = {0, -1, 4};
    const auto places = [&](const QString &text) {
        FilterTexts boxes = kNoFilter;
        boxes.search = text;
        // The result lists positions within candidates, not catalogue rows.
        return passingCandidates(cat, candidates, boxes).value();
    };
    // With nothing filtering, all three positions pass, including the -1 at position 1.
    EXPECT_EQ(places(QString()), (std::vector<int>{0, 1, 2}));
    // A search drops the -1 and keeps positions 0 and 2, which are rows 0 and 4 and both contain
    // "kugel".
    EXPECT_EQ(places(QStringLiteral("KUGEL")), (std::vector<int>{0, 2}));
}

TEST_F(SkillSearchTest, APassWithASearchReportsProgressAndCanBeAbandoned)
{
    std::vector<int> positions;
    PassHooks hooks;
    // Progress is reported here only because a search is set; unfiltered passes would report
    // nothing.
    hooks.progressWhenUnfiltered = false;
    hooks.progress = [&](int p) { positions.push_back(p); };
    // Asks to abandon once two positions have been reported.
    hooks.abandoned = [&] { return positions.size() == 2; };
    FilterTexts boxes = kNoFilter;
    boxes.search = QStringLiteral("a");
    EXPECT_FALSE(passingRows(cat, boxes, hooks).has_value());
    // Five catalogue rows give steps of 20. The pass stops after 40, and passingRows returns no
    // value.
    EXPECT_EQ(positions, (std::vector<int>{20, 40}));
}

} // namespace
} // namespace bvt::test
