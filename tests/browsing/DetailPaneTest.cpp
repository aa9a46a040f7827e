/*
 * Tests the detail pane's logic without a window: HighlightRanges finds value ranges such as 5..20
 * in descriptions, layoutCostIcons places cost icons and labels through supplied measuring
 * callbacks, GetCostIconFile and GetCostHint map cost columns to design files and language texts,
 * skillDetailsFor finds a skill's row, picture and number, and skillPageUrl builds its web
 * address. Catalogues come from the fixtures in BrowsingFixtures.h; ProgramFolder holds the files
 * on disk for the picture, language and design lookups.
 */
#include "browsing/core/DetailPane.h"

#include "browsing/BrowsingFixtures.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Folders.h"
#include "data/RunState.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

namespace bvt::test {
namespace {

// ---- Value ranges ----

// The highlighted parts of a description, in order.
QList<QByteArray> highlighted(const QByteArray &text)
{
    QList<QByteArray> parts;
    for (const TextRange &r : HighlightRanges(QByteArrayView(text)))
        parts << text.mid(r.start, r.length);
    return parts;
}

// The cases cover signs, percent signs, decimal commas, ranges in parentheses or glued to a word,
// and dots that form no range.
TEST(HighlightRanges, MarksExactlyEachValueRangeOfRealDescriptions)
{
    const struct {
        QByteArray text;
        QList<QByteArray> ranges;
    } cases[] = {
        {"Nahkampfangriff. Trifft mit +5..20 Schaden. Ist das Ziel niedergeschlagen, blutet es 3..12 Sekunden lang.",
         {"+5..20", "3..12"}},
        {"Haltung. F\xfcr 5..11 Sekunden erleidet Ihr durch Angriffe 20..40% weniger Schaden.", {"5..11", "20..40%"}},
        {"3..10 Sekunden lang treffen Eure Schwertangriffe alle angrenzenden Gegner und verursachen +3..12 Schaden.",
         {"3..10", "+3..12"}},
        {"Erweckt aus einem Leichnam einen Knochendiener der Stufe 1..17.", {"1..17"}},
        {"Heilt (5..10) Leben", {"5..10"}},
        {"Ihr bewegt Euch 25% schneller und erhaltet +10..30 R\xfcstung.", {"+10..30"}},
        {"Das Ziel verliert 0,5..1,5 Energie pro Sekunde.", {"0,5..1,5"}},
        {"Senkt die R\xfcstung um -20..-5 Punkte", {"-20..-5"}},
        {"Verursacht 5..17 Schaden/Gegner3..4", {"5..17", "3..4"}},
        {"..5 und 3..4", {"3..4"}},
        {"Wartet... 5 Sekunden lang. Dann 1...3 Treffer.", {}},
        {"Stufe 12.. oder ..12, aber nie 1..x", {}},
        {"kein Bereich. Nur Punkte.", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(highlighted(c.text), c.ranges) << c.text.constData();
        // The text of the rich text box gives the same places.
        std::vector<TextRange> inBox = HighlightRanges(QStringView(fromAnsi(c.text)));
        EXPECT_EQ(inBox, HighlightRanges(QByteArrayView(c.text))) << c.text.constData();
    }
}

TEST(HighlightRanges, EveryDemoDescriptionRangeIsWhole)
{
    // Each ".." of the demo catalogue lies inside a highlighted range that begins and ends at a
    // character no number goes on with.
    QFile source(QStringLiteral(BVT_SOURCE_DIR "/data/demo/skills.txt"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    int descriptions = 0;
    for (const QByteArray &line : source.readAll().split('\n')) {
        // Lines keyed 6= hold the descriptions; the key and '=' are cut off below.
        if (!line.startsWith("6="))
            continue;
        const QByteArray text = line.mid(2).trimmed();
        ++descriptions;
        const std::vector<TextRange> ranges = HighlightRanges(QByteArrayView(text));
        for (qsizetype p = text.indexOf(".."); p >= 0; p = text.indexOf("..", p + 2)) {
            const bool covered = std::any_of(ranges.begin(), ranges.end(), [p](const TextRange &r) {
                // Strictly inside: at least one character of the range lies before the dots and at
                // least one after, so a range ending in ".." would not count.
                return r.start < p && p + 2 < r.start + r.length;
            });
            EXPECT_TRUE(covered) << text.constData();
        }
        for (const TextRange &r : ranges) {
            // The text's edges count as spaces, so a range at the very start or end passes.
            const char before = r.start > 0 ? text[r.start - 1] : ' ';
            const char after = r.start + r.length < text.size() ? text[r.start + r.length] : ' ';
            EXPECT_TRUE(before == ' ' || before == '(') << text.constData();
            EXPECT_TRUE(after == ' ' || after == '.' || after == ')' || after == ',') << text.constData();
        }
    }
    // Guards against a wrong or nearly empty file, where the loops above would pass without
    // checking anything.
    EXPECT_GT(descriptions, 50);
}

// ---- Cost icons ----

class CostLayout : public ::testing::Test {
protected:
    // Lays out one Feuerball row with the given five costs; every icon measures 24 wide and every
    // label 7 pixels per character, and each measuring call is logged in calls in order.
    std::vector<CostPlacement> layout(std::array<QByteArray, 5> costs, DetailPane pane = DetailPane::Bottom)
    {
        Catalogue cat;
        addRows(cat, {{"Feuerball", "Magier", "Standard", "Feuermagie", "K1", "1", "", "f.jpg", costs}});
        return layoutCostIcons(
            cat, 0, pane,
            [&](int column) {
                calls.push_back("icon " + QByteArray::number(column));
                return 24;
            },
            [&](const QByteArray &value) {
                calls.push_back("label " + value);
                return 7 * int(value.size());
            });
    }
    std::vector<QByteArray> calls;
};

TEST_F(CostLayout, EnergyAndRechargeInTheBottomPane)
{
    // Costs in columns 10 and 12: energy icon at 10, its label at 10 + 24 + 3 = 37 and 2 * 7 + 2 =
    // 16 wide; recharge icon at 37 + 16 + 5 = 58, its label at 58 + 24 + 3 = 85.
    const std::vector<CostPlacement> costs = layout({"0", "10", "0", "20", "0"});
    ASSERT_EQ(costs.size(), 2u);
    const CostPlacement &energy = costs[0];
    EXPECT_EQ(energy.column, 10);
    EXPECT_EQ(energy.value, "10");
    EXPECT_EQ(energy.iconName, "ImBottomInfo1");
    EXPECT_EQ(energy.labelName, "LbBottomInfo1");
    EXPECT_EQ(energy.iconLeft, 10);
    EXPECT_EQ(energy.iconTop, 617);
    EXPECT_EQ(energy.labelLeft, 10 + 24 + 3);
    // The label sits 3 pixels below the icon's top.
    EXPECT_EQ(energy.labelTop, 620);
    EXPECT_EQ(energy.labelWidth, 14 + 2);
    const CostPlacement &recharge = costs[1];
    EXPECT_EQ(recharge.column, 12);
    EXPECT_EQ(recharge.value, "20");
    EXPECT_EQ(recharge.iconName, "ImBottomInfo2");
    EXPECT_EQ(recharge.labelName, "LbBottomInfo2");
    EXPECT_EQ(recharge.iconLeft, 37 + 16 + 5);
    EXPECT_EQ(recharge.labelLeft, 58 + 24 + 3);
    // Each shown cost measures its icon, then its label, in column order; hidden costs measure
    // nothing.
    EXPECT_EQ(calls, (std::vector<QByteArray>{"icon 10", "label 10", "icon 12", "label 20"}));
}

TEST_F(CostLayout, OnlyTheExactTextZeroHidesACost)
{
    EXPECT_TRUE(layout({"0", "0", "0", "0", "0"}).empty());
    // Nothing shown means no measuring callback was called.
    EXPECT_TRUE(calls.empty());
    // "None", "00" and " 0" differ from the text "0" and show; only column 12's "0" is hidden,
    // leaving columns 9, 10, 11 and 13.
    const std::vector<CostPlacement> costs = layout({"None", "00", " 0", "0", "1"});
    std::vector<int> columns;
    for (const CostPlacement &c : costs)
        columns.push_back(c.column);
    EXPECT_EQ(columns, (std::vector<int>{9, 10, 11, 13}));
    EXPECT_EQ(costs[0].value, "None");
}

TEST_F(CostLayout, EditorPanesStartAtTheirOwnPlaces)
{
    struct Case {
        DetailPane pane;
        const char *icon;
        const char *label;
        int x, iconTop, labelTop;
    };
    for (const Case &c : {Case{DetailPane::Left, "ImLeftInfo1", "LbLeftInfo1", 9, 192, 195},
                          Case{DetailPane::Right, "ImRightInfo1", "LbRightInfo1", 297, 192, 195}}) {
        // A single adrenaline cost in column 13 becomes icon 1 of the chosen pane.
        const std::vector<CostPlacement> costs = layout({"0", "0", "0", "0", "5"}, c.pane);
        ASSERT_EQ(costs.size(), 1u);
        EXPECT_EQ(costs[0].column, 13);
        EXPECT_EQ(costs[0].iconName, c.icon);
        EXPECT_EQ(costs[0].labelName, c.label);
        EXPECT_EQ(costs[0].iconLeft, c.x);
        EXPECT_EQ(costs[0].iconTop, c.iconTop);
        EXPECT_EQ(costs[0].labelTop, c.labelTop);
    }
}

TEST(CostIcons, FilesComeFromTheDesignAndHintsFromTheLanguage)
{
    ProgramFolder folder;
    writeLanguage(folder, "SkillUpkeep=Unterhalt\nSkillEnergy=Energie\nSkillActivation=Aktivierung\n"
                          "SkillRecharge=Wiederaufladung\nSkillAdrenaline=Adrenalin\n");
    ASSERT_TRUE(LoadLanguageAndSkin());
    const struct {
        int column;
        const char *file;
        const char *hint;
    } cases[] = {{9, "skills_info_upkeep.jpg", "Unterhalt"},
                 {10, "skills_info_energy.jpg", "Energie"},
                 {11, "skills_info_activation.jpg", "Aktivierung"},
                 {12, "skills_info_recharge.jpg", "Wiederaufladung"},
                 {13, "skills_info_adrenaline.jpg", "Adrenalin"}};
    for (const auto &c : cases) {
        // Columns 9 to 13 map to the upkeep, energy, activation, recharge and adrenaline icons in
        // the design folder, and to the Deutsch texts written above.
        EXPECT_EQ(GetCostIconFile(c.column), folder.path(QStringLiteral("gfx/design/")) + QLatin1String(c.file));
        EXPECT_EQ(GetCostHint(c.column), c.hint);
    }
}

// ---- Skill shown and its page ----

class SkillLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows 0 and 1 share a name apart from letter case, so finding row 0 with number 101 shows
        // the first match wins.
        addRows(cat, {{"Feuerball", "Magier", "Standard", "Feuermagie", "K1", "101", "", "feuerball.jpg"},
                      {"FEUERBALL", "Magier", "Standard", "Feuermagie", "K1", "999", "", "feuerball.jpg"},
                      {"Heilung", "M\xF6nch", "Standard", "Heilgebete", "K1", "102", "", "heilung.jpg"},
                      {"Kaputt", "Krieger", "Standard", "St\xE4rke", "K1", "12a", "", "kaputt.jpg"},
                      {"Ausbruch", "Krieger", "Standard", "St\xE4rke", "K1", "5", "", "../ausbruch.jpg"},
                      {"B\xE4r", "Krieger", "Standard", "St\xE4rke", "K1", "7", "", "b\xE4r.jpg"}});
        // heilung.jpg is not written, so Heilung's picture is missing; ausbruch.jpg is written
        // outside gfx/skills/.
        for (const QString name : {"feuerball.jpg", "kaputt.jpg", "b\u00e4r.jpg"})
            folder.writeRaw(QStringLiteral("gfx/skills/") + name, "jpg");
        folder.writeRaw(QStringLiteral("ausbruch.jpg"), "jpg");
    }
    ProgramFolder folder;
    Catalogue cat;
};

TEST_F(SkillLookup, FindsTheFirstRowIgnoringCaseAndReadsItsNumber)
{
    const struct {
        QByteArray name;
        int row;
        bool pictureExists;
        int number;
        bool numberValid;
    } cases[] = {
        {"feuerball", 0, true, 101, true}, {"Heilung", 2, false, 0, true}, // picture missing: number 0
        {"Kaputt", 3, true, 0, false},                                     // number is no integer
        {"Ausbruch", 4, false, 0, true},                                   // picture outside gfx/skills/
        {"B\xC4R", 5, true, 7, true},      {"Unbekannt", -1, false, 0, true}, {"", -1, false, 0, true},
    };
    // A missing picture still gives numberValid true with number 0; "12a" gives numberValid false;
    // an unknown or empty name gives row -1.
    for (const auto &c : cases) {
        const SkillDetails details = skillDetailsFor(c.name, cat);
        EXPECT_EQ(details.row, c.row) << c.name.constData();
        EXPECT_EQ(details.pictureExists, c.pictureExists) << c.name.constData();
        EXPECT_EQ(details.skillNumber, c.number) << c.name.constData();
        EXPECT_EQ(details.numberValid, c.numberValid) << c.name.constData();
    }
    // The picture path is given even when the file is missing, as for Heilung, but not for a
    // picture outside gfx/skills/.
    EXPECT_EQ(skillDetailsFor("Feuerball", cat).picturePath, folder.path(QStringLiteral("gfx/skills/feuerball.jpg")));
    EXPECT_EQ(skillDetailsFor("Heilung", cat).picturePath, folder.path(QStringLiteral("gfx/skills/heilung.jpg")));
    EXPECT_TRUE(skillDetailsFor("Ausbruch", cat).picturePath.isEmpty());
}

TEST(SkillPage, OpensOnlyForAKnownNumberWhileOnline)
{
    ProgramFolder folder;
    // The page address is the skill database address followed by bvt-skill and the number.
    EXPECT_EQ(skillPageUrl(101), QUrl(GetSkillDbUrl() + QStringLiteral("bvt-skill101.html")));
    EXPECT_TRUE(skillPageUrl(101).toString().endsWith(QStringLiteral("/bvt-skill101.html")));
    // Zero and negative numbers give no address.
    EXPECT_TRUE(skillPageUrl(0).isEmpty());
    EXPECT_TRUE(skillPageUrl(-4).isEmpty());
    // Offline, even a known number gives no address.
    runState().Offline = true;
    EXPECT_TRUE(skillPageUrl(101).isEmpty());
}

} // namespace
} // namespace bvt::test
