/*
 * Checks the rule that picks the skills shown under four filter boxes. A box at its no-filter text
 * lets every row through; any other text must equal the row's class, type, attribute or chapter
 * byte for byte, with no change of case and no trimming. The no-filter texts come from the loaded
 * language file and are empty when none is loaded, so useLanguage must run before any check that
 * depends on them. initialEntries builds each box's list, and FillAttributeFilter narrows the
 * attribute list to one class. passingRows and passingCandidates take hooks for progress and for
 * giving way, which the pass counter uses so that an older pass yields to a newer one.
 */
#include "browsing/core/SkillFilters.h"

#include "browsing/BrowsingFixtures.h"
#include "presentation/core/Language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace bvt::test {
namespace {

class SkillFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Five rows, numbered 0 to 4 in catalogue order. Row 2's attribute and row 4's class equal
        // the fixed no-filter texts, which separates "no filter" from an ordinary value that
        // happens to have the same text.
        addRows(cat, {
                         {"Feuerball", "Magier", "Standard", "Feuermagie", "Kapitel Eins"},
                         {"Heilung", "M\xF6nch", "Elite-Fertigkeit", "Heilgebete", "Kapitel Zwei"},
                         {"Schlag", "Krieger", "Standard", "Attributfilter", "Kapitel Eins"},
                         {"Sturm", "Magier", "Elite-Fertigkeit", "Feuermagie", "Kapitel Zwei"},
                         {"Fels", "Klassenfilter", "Standard", "St\xE4rke", "Kapitel Eins"},
                     });
    }
    void useLanguage(const QByteArray &lines)
    {
        // The ASSERT only leaves this helper; the test goes on, so a failed load shows up again in
        // the later checks.
        writeLanguage(folder, lines);
        ASSERT_TRUE(LoadLanguageAndSkin());
    }
    // Without hooks, a pass is never abandoned, so the optional always holds rows here.
    std::vector<int> pass(const FilterTexts &boxes) const { return passingRows(cat, boxes).value(); }

    ProgramFolder folder;
    Catalogue cat;
};

const FilterTexts kNoFilter{"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};

// Copies the given texts, kNoFilter by default, and replaces one box's text; nesting the calls
// sets several boxes.
FilterTexts with(FilterBox box, const QByteArray &text, FilterTexts boxes = kNoFilter)
{
    boxes.text(box) = text;
    return boxes;
}

struct MatchCase {
    const char *what;
    FilterTexts boxes;
    std::vector<int> rows;
};

TEST_F(SkillFilters, MatchRuleComparesWholeTextsExactly)
{
    useLanguage(kGermanFilterTexts);
    // Only exact matches pass, so case, trailing blanks and prefixes all filter everything out. An
    // empty text is itself a filter, because the no-filter texts here are not empty.
    const MatchCase cases[] = {
        {"all boxes at their no-filter texts", kNoFilter, {0, 1, 2, 3, 4}},
        {"class", with(FilterBox::Class, "Magier"), {0, 3}},
        {"class in other letter case", with(FilterBox::Class, "magier"), {}},
        {"class with trailing blank", with(FilterBox::Class, "Magier "), {}},
        {"class with umlaut", with(FilterBox::Class, "M\xF6nch"), {1}},
        {"class with umlaut in upper case", with(FilterBox::Class, "M\xD6NCH"), {}},
        {"empty class text filters", with(FilterBox::Class, ""), {}},
        {"type", with(FilterBox::Type, "Standard"), {0, 2, 4}},
        {"type in lower case", with(FilterBox::Type, "standard"), {}},
        {"attribute box at no-filter text that is also an attribute",
         with(FilterBox::Attribute, "Attributfilter"),
         {0, 1, 2, 3, 4}},
        {"attribute and chapter",
         with(FilterBox::Chapter, "Kapitel Zwei", with(FilterBox::Attribute, "Feuermagie")),
         {3}},
        {"chapter prefix only", with(FilterBox::Chapter, "Kapitel"), {}},
        {"all four boxes", {"Magier", "Elite-Fertigkeit", "Feuermagie", "Kapitel Zwei"}, {3}},
        {"typed text that is no catalogue value", with(FilterBox::Type, "Elite"), {}},
    };
    for (const MatchCase &c : cases) {
        EXPECT_EQ(pass(c.boxes), c.rows) << c.what;
        for (int row = 0; row < cat.rowCount(); ++row)
            EXPECT_EQ(rowPasses(cat, row, c.boxes), std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end())
                << c.what << ", row " << row;
    }
}

TEST_F(SkillFilters, FirstListEntryFiltersWhenTheLanguageTextDiffers)
{
    // The language file gives no-filter texts that differ from the fixed first entries.
    useLanguage("FilterClass=Alle Klassen\nFilterType=Alle Typen\nFilterAttribute=Alle Attribute\n"
                "FilterChapter=Alle Kapitel\n");
    const FilterTexts languageNoFilter{"Alle Klassen", "Alle Typen", "Alle Attribute", "Alle Kapitel"};
    EXPECT_EQ(noFilterTexts(), languageNoFilter);
    EXPECT_EQ(pass(languageNoFilter), (std::vector<int>{0, 1, 2, 3, 4}));
    // "Klassenfilter" is now an ordinary class text, and only row 4 has that class; no row has
    // "Typfilter" as its type.
    EXPECT_EQ(pass(with(FilterBox::Class, "Klassenfilter", languageNoFilter)), (std::vector<int>{4}));
    EXPECT_EQ(pass(with(FilterBox::Type, "Typfilter", languageNoFilter)), (std::vector<int>{}));
}

TEST_F(SkillFilters, FirstListEntryDoesNotFilterWhenTheLanguageTextEqualsIt)
{
    useLanguage(kGermanFilterTexts);
    for (FilterBox box : kFilterBoxes)
        EXPECT_EQ(initialEntries(box, cat).value(0), noFilterTexts().text(box));
    EXPECT_EQ(pass(with(FilterBox::Class, "Klassenfilter")), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(SkillFilters, WithoutLanguageFileEmptyBoxesDoNotFilter)
{
    EXPECT_EQ(noFilterTexts(), FilterTexts{});
    EXPECT_EQ(pass(FilterTexts{}), (std::vector<int>{0, 1, 2, 3, 4}));
    // With no language loaded, only empty texts mean "no filter", so the fixed class entry selects
    // row 4 alone.
    EXPECT_EQ(pass(with(FilterBox::Class, "Klassenfilter", FilterTexts{})), (std::vector<int>{4}));
}

TEST_F(SkillFilters, InitialEntriesStartWithTheFixedTextsAndKeepRepeats)
{
    cat.mutableClassList().append("Magier");
    cat.mutableClassList().append("Keine");
    addAttributes(cat, {{"Feuermagie", "Magier"}, {"Feuermagie", "Keine"}});
    cat.mutableChapterList().append("Kapitel Eins");
    // Lists keep the catalogue's order and its repeats; an attribute listed under two classes
    // appears twice.
    EXPECT_EQ(initialEntries(FilterBox::Class, cat), (QList<QByteArray>{"Klassenfilter", "Magier", "Keine"}));
    EXPECT_EQ(initialEntries(FilterBox::Type, cat), (QList<QByteArray>{"Typfilter", "Elite-Fertigkeit", "Standard"}));
    EXPECT_EQ(initialEntries(FilterBox::Attribute, cat),
              (QList<QByteArray>{"Attributfilter", "Feuermagie", "Feuermagie"}));
    EXPECT_EQ(initialEntries(FilterBox::Chapter, cat), (QList<QByteArray>{"Kapitelfilter", "Kapitel Eins"}));
}

// ---- Attribute refill ----

struct RefillCase {
    const char *what;
    FilterTexts noFilter;
    QByteArray boxText;
    QByteArray classText;
    QList<QByteArray> entries;
    bool reset;
    QByteArray text;
};

TEST(AttributeRefill, FollowsTheClassAndTheDuplicateRule)
{
    Catalogue cat;
    // Nine attribute rows with their classes, including repeats that differ only in letter case
    // and an exact repeat of a Mönch attribute.
    addAttributes(cat, {{"Feuermagie", "Magier"},
                        {"Wassermagie", "Magier"},
                        {"Heilgebete", "M\xF6nch"},
                        {"feuermagie", "M\xF6nch"},
                        {"St\xE4rke", "Krieger"},
                        {"ST\xC4RKE", "Krieger"},
                        {"Attributfilter", "Krieger"},
                        {"attributfilter", "Keine"},
                        {"Heilgebete", "M\xF6nch"}});
    // An exact class keeps only that class's attributes and resets the text. The no-filter class
    // lists every attribute once and keeps the text. A case repeat within a class is dropped, but
    // a fixed-text attribute stays. Class text is matched exactly, so "magier" lists nothing.
    const RefillCase cases[] = {
        {"class chosen: its attributes, text reset",
         kNoFilter,
         "Heilgebete",
         "Magier",
         {"Attributfilter", "Feuermagie", "Wassermagie"},
         true,
         "Attributfilter"},
        {"class back to no-filter: every attribute once, text kept",
         kNoFilter,
         "Heilgebete",
         "Klassenfilter",
         {"Attributfilter", "Feuermagie", "Wassermagie", "Heilgebete", "St\xE4rke", "Attributfilter", "attributfilter"},
         false,
         "Heilgebete"},
        {"repeats within a class removed ignoring case; no-filter name kept",
         kNoFilter,
         "",
         "Krieger",
         {"Attributfilter", "St\xE4rke", "Attributfilter"},
         true,
         "Attributfilter"},
        {"class compared exactly", kNoFilter, "Feuermagie", "magier", {"Attributfilter"}, true, "Attributfilter"},
        {"class compared exactly with the no-filter text",
         kNoFilter,
         "Feuermagie",
         "klassenfilter",
         {"Attributfilter"},
         true,
         "Attributfilter"},
        {"empty no-filter texts",
         FilterTexts{},
         "St\xE4rke",
         "",
         {"", "Feuermagie", "Wassermagie", "Heilgebete", "St\xE4rke", "Attributfilter"},
         false,
         "St\xE4rke"},
    };
    for (const RefillCase &c : cases) {
        const AttributeRefill refill = FillAttributeFilter(c.boxText, c.classText, c.noFilter, cat);
        EXPECT_EQ(refill.entries, c.entries) << c.what;
        EXPECT_EQ(refill.resetText, c.reset) << c.what;
        EXPECT_EQ(refill.text, c.text) << c.what;
    }
}

TEST_F(SkillFilters, RefillTakesTheNoFilterTextsFromTheLanguageFile)
{
    useLanguage("FilterClass=Alle Klassen\nFilterAttribute=Alle Attribute\n");
    addAttributes(cat, {{"Feuermagie", "Magier"}, {"Heilgebete", "M\xF6nch"}});
    // Without explicit texts, the language file's no-filter texts are used, so "Alle Klassen"
    // lists every attribute after "Alle Attribute".
    const AttributeRefill all = FillAttributeFilter("Heilgebete", "Alle Klassen", cat);
    EXPECT_EQ(all.entries, (QList<QByteArray>{"Alle Attribute", "Feuermagie", "Heilgebete"}));
    EXPECT_FALSE(all.resetText);
    // "Klassenfilter" is now an ordinary class with no attributes, so only the no-filter entry is
    // left and the text is reset to it.
    const AttributeRefill literal = FillAttributeFilter("Heilgebete", "Klassenfilter", cat);
    EXPECT_EQ(literal.entries, (QList<QByteArray>{"Alle Attribute"}));
    EXPECT_EQ(literal.text, "Alle Attribute");
}

// ---- Filter passes ----

class FilterPass : public SkillFilters {
protected:
    void SetUp() override
    {
        SkillFilters::SetUp();
        // Three more rows bring the catalogue to eight; the language is loaded after them.
        addRows(cat, {{"A", "Magier", "Standard", "Feuermagie", "Kapitel Eins"},
                      {"B", "Magier", "Standard", "Feuermagie", "Kapitel Eins"},
                      {"C", "Krieger", "Standard", "St\xE4rke", "Kapitel Eins"}}); // 8 rows in all
        useLanguage(kGermanFilterTexts);
    }
    std::vector<int> progressOf(const FilterTexts &boxes, bool progressWhenUnfiltered)
    {
        std::vector<int> positions;
        PassHooks hooks;
        // Records each percentage in the order the pass reports it.
        hooks.progress = [&](int percent) { positions.push_back(percent); };
        hooks.progressWhenUnfiltered = progressWhenUnfiltered;
        EXPECT_TRUE(passingRows(cat, boxes, hooks).has_value());
        return positions;
    }
};

TEST_F(FilterPass, ReportsRoundedProgressAfterEveryRow)
{
    ASSERT_EQ(cat.rowCount(), 8);
    // Each row k of 8 gives 100·k/8, with halves going to the even neighbour: 12.5 gives 12, 37.5
    // gives 38, 62.5 gives 62 and 87.5 gives 88.
    const std::vector<int> expected{12, 25, 38, 50, 62, 75, 88, 100};
    EXPECT_EQ(progressOf(with(FilterBox::Class, "Magier"), true), expected);
    EXPECT_EQ(progressOf(with(FilterBox::Class, "Magier"), false), expected);
    EXPECT_EQ(progressOf(kNoFilter, true), expected);
    // A pass with no filter reports nothing unless progressWhenUnfiltered asks for it.
    EXPECT_EQ(progressOf(kNoFilter, false), std::vector<int>{});
}

TEST_F(FilterPass, UnfilteredPassYieldsEveryRowInCatalogueOrder)
{
    EXPECT_EQ(pass(kNoFilter), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Rows 0 and 3 come from the fixture and rows 5 and 6 are A and B; all four have class
    // "Magier".
    EXPECT_EQ(pass(with(FilterBox::Class, "Magier")), (std::vector<int>{0, 3, 5, 6}));
}

TEST_F(FilterPass, CandidatesAreTestedThroughTheirCatalogueRows)
{
    // Candidates are catalogue row numbers, and -1 is one of them. The result lists positions in
    // this vector: row 6 is at position 0 and row 0 at position 2.
    const std::vector<int> candidates{6, -1, 0, 2};
    EXPECT_EQ(passingCandidates(cat, candidates, with(FilterBox::Class, "Magier")).value(), (std::vector<int>{0, 2}));
    // With no filter, every position passes, -1 included, without any row being checked.
    EXPECT_EQ(passingCandidates(cat, candidates, kNoFilter).value(), (std::vector<int>{0, 1, 2, 3}));
}

// A window's pass loop as the windows run it: a box change that arrives while the pass services events
// starts a new pass at once.
struct ListWindow {
    explicit ListWindow(const Catalogue &c) : cat(c) {}
    const Catalogue &cat;
    FilterTexts boxes = kNoFilter;
    FilterPassCounter passes;
    std::vector<int> shown;
    int completedPasses = 0;
    std::function<void(int percent)> whileServicingEvents;

    void applyFilters()
    {
        const int ticket = passes.start();
        PassHooks hooks;
        hooks.progress = [&](int percent) {
            // A box change made here starts a nested pass from within the running one's progress
            // report.
            if (whileServicingEvents)
                whileServicingEvents(percent);
        };
        hooks.abandoned = [&] { return passes.superseded(ticket); };
        // An abandoned pass yields no value, so it neither replaces shown nor counts as completed.
        if (const auto rows = passingRows(cat, boxes, hooks)) {
            shown = *rows;
            ++completedPasses;
        }
    }
};

TEST_F(FilterPass, ChangeDuringAPassEndsWithTheLatestTexts)
{
    // The change comes either halfway or at the last row. Either way the nested "Krieger" pass
    // completes and shows rows 2 and 7, and the outer "Magier" pass, now superseded, completes
    // nothing.
    for (int changeAt : {50, 100}) {
        ListWindow window(cat);
        window.boxes.classText = "Magier";
        bool changed = false;
        window.whileServicingEvents = [&](int percent) {
            if (changed || percent < changeAt)
                return;
            changed = true;
            window.boxes.classText = "Krieger";
            window.applyFilters();
        };
        window.applyFilters();
        EXPECT_TRUE(changed);
        EXPECT_EQ(window.shown, (std::vector<int>{2, 7})) << "change at " << changeAt;
        EXPECT_EQ(window.completedPasses, 1) << "change at " << changeAt;
    }
}

} // namespace
} // namespace bvt::test
