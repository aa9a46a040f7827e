// The readable text of a character for forums.
#include "characters/core/ForumText.h"

#include "browsing/BrowsingFixtures.h"
#include "presentation/core/Language.h"

#include <gtest/gtest.h>

namespace bvt::test {
namespace {

// The tool service's address for one test (the environment overrides the build's address).
class ScopedToolsUrl {
public:
    // Records whether the variable existed as well as its value, because an empty variable and an
    // unset one must be put back differently.
    explicit ScopedToolsUrl(const QString &url)
        : m_old(qgetenv("BVT_TOOLS_URL")), m_had(qEnvironmentVariableIsSet("BVT_TOOLS_URL"))
    {
        qputenv("BVT_TOOLS_URL", url.toUtf8());
    }
    // Unsets the variable when it was not set before, so later tests fall back to the build's
    // address instead of seeing this test's value.
    ~ScopedToolsUrl()
    {
        if (m_had)
            qputenv("BVT_TOOLS_URL", m_old);
        else
            qunsetenv("BVT_TOOLS_URL");
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

namespace {

// Every test shares the same catalogue and the character Thorgrim, whose skill list is
// deliberately unsorted and holds a lower-case name and a name without a catalogue row.
class ForumTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last field of each row holds five costs in the order upkeep, energy, activation,
        // recharge, adrenaline, as the first test shows: Schildwall {0,5,1,30,0} prints "Energie
        // 5, Aktivierung 1, Wiederaufladung 30". Zero costs are left out, so Ruhe, all zeros,
        // prints no parentheses at all.
        addRows(
            cat,
            {
                {"Wuchtiger Hieb",
                 "Krieger",
                 "Standard",
                 "Schwertkunst",
                 "Eins",
                 "1",
                 "",
                 "a.jpg",
                 {"0", "0", "0", "0", "6"}},
                {"Schildwall", "Krieger", "Standard", "Taktik", "Eins", "2", "", "b.jpg", {"0", "5", "1", "30", "0"}},
                {"Klingenwirbel",
                 "Krieger",
                 "Elite-Fertigkeit",
                 "Schwertkunst",
                 "Eins",
                 "3",
                 "",
                 "c.jpg",
                 {"0", "10", "0", "20", "0"}},
                {"Segen", "M\xF6nch", "Standard", "Heilgebete", "Eins", "4", "", "d.jpg", {"1", "0", "0", "0", "0"}},
                {"Ruhe", "M\xF6nch", "Standard", "Ohne", "Eins", "5", "", "e.jpg", {"0", "0", "0", "0", "0"}},
            });
        // The catalogue lists Taktik before Schwertkunst; "Ohne" is not listed at all.
        addAttributes(cat, {{"Taktik", "Krieger"}, {"Schwertkunst", "Krieger"}, {"Heilgebete", "M\xF6nch"}});
        data.name = "Thorgrim";
        data.class1 = "Krieger";
        data.class2 = "M\xF6nch";
        // "schildwall" still finds the row "Schildwall" and prints with the catalogue's spelling,
        // so lookup ignores case; "Unbekannt" has no row and ends up under "Nicht im Katalog".
        data.skills = {"Klingenwirbel", "Ruhe", "schildwall", "Segen", "Unbekannt", "Wuchtiger Hieb"};
    }

    ProgramFolder folder;
    Catalogue cat;
    CharacterData data;
};

// Groups follow the attribute list (Taktik before Schwertkunst, although the rows name
// Schwertkunst first). An attribute missing from that list ("Ohne") comes after the listed ones,
// and unknown skills come last; a blank line separates each group.
TEST_F(ForumTextTest, SkillsStandGroupedByAttributeInCatalogueOrderWithTheirCosts)
{
    // Every cost name is taken from the language file here, so the expected text checks each key
    // against its place in the cost order.
    writeLanguage(folder, "SkillUpkeep=Unterhalt\nSkillEnergy=Energie\nSkillActivation=Aktivierung\n"
                          "SkillRecharge=Wiederaufladung\nSkillAdrenaline=Adrenalin\n");
    ASSERT_TRUE(LoadLanguageAndSkin());
    EXPECT_EQ(characterForumText(data, cat),
              QString::fromUtf8("Thorgrim – Krieger / Mönch\n"
                                "\n"
                                "Taktik\n"
                                "- Schildwall (Energie 5, Aktivierung 1, Wiederaufladung 30)\n"
                                "\n"
                                "Schwertkunst\n"
                                "- Klingenwirbel (Energie 10, Wiederaufladung 20)\n"
                                "- Wuchtiger Hieb (Adrenalin 6)\n"
                                "\n"
                                "Heilgebete\n"
                                "- Segen (Unterhalt 1)\n"
                                "\n"
                                "Ohne\n"
                                "- Ruhe\n"
                                "\n"
                                "Nicht im Katalog\n"
                                "- Unbekannt\n"));
}

// Only SkillEnergy is set, so "Mana" replaces "Energie" while the other cost names keep their
// German defaults.
TEST_F(ForumTextTest, CostNamesComeFromTheLanguageFileWithGermanDefaults)
{
    writeLanguage(folder, "SkillEnergy=Mana\n");
    ASSERT_TRUE(LoadLanguageAndSkin());
    data.skills = {"Schildwall"};
    EXPECT_EQ(characterForumText(data, cat),
              QString::fromUtf8("Thorgrim – Krieger / Mönch\n\nTaktik\n"
                                "- Schildwall (Mana 5, Aktivierung 1, Wiederaufladung 30)\n"));
    // With no skills only the heading line remains, with no trailing blank line or empty group.
    data.skills.clear();
    EXPECT_EQ(characterForumText(data, cat), QString::fromUtf8("Thorgrim – Krieger / Mönch\n"));
}

// Both markups wrap the name and each group heading in bold. When a share code is given, a "Code"
// line and a "Link" line follow, and the link is the tools address plus "code/#" plus the code.
TEST_F(ForumTextTest, BBCodeAndMarkdownPostsCarryTheGroupsAndTheShareCode)
{
    // The address ends with a slash, so the link becomes ".../bvt/code/#BVT1-abc" with no doubled
    // or missing separator.
    const ScopedToolsUrl tools(QStringLiteral("http://tools.example/bvt/"));
    data.skills = {"Klingenwirbel", "schildwall", "Unbekannt"};
    EXPECT_EQ(characterForumPost(data, cat, ForumFormat::BBCode, QStringLiteral("BVT1-abc")),
              QString::fromUtf8(
                  "[b]Thorgrim[/b] – Krieger / Mönch\n"
                  "\n[b]Taktik[/b]\n[list]\n[*]Schildwall (Energie 5, Aktivierung 1, Wiederaufladung 30)\n[/list]\n"
                  "\n[b]Schwertkunst[/b]\n[list]\n[*]Klingenwirbel (Energie 10, Wiederaufladung 20)\n[/list]\n"
                  "\n[b]Nicht im Katalog[/b]\n[list]\n[*]Unbekannt\n[/list]\n"
                  "\nCode: [code]BVT1-abc[/code]\n"
                  "Link: [url]http://tools.example/bvt/code/#BVT1-abc[/url]\n"));
    EXPECT_TRUE(characterForumPost(data, cat, ForumFormat::Markdown, QStringLiteral("BVT1-abc"))
                    .endsWith(QStringLiteral("\nCode: `BVT1-abc`\nLink: <http://tools.example/bvt/code/#BVT1-abc>\n")));
    // An empty share code leaves out both the Code and the Link line; comparing std::string values
    // makes a failure print readable text.
    EXPECT_EQ(characterForumPost(data, cat, ForumFormat::Markdown, {}).toStdString(),
              QString::fromUtf8("**Thorgrim** – Krieger / Mönch\n"
                                "\n**Taktik**\n- Schildwall (Energie 5, Aktivierung 1, Wiederaufladung 30)\n"
                                "\n**Schwertkunst**\n- Klingenwirbel (Energie 10, Wiederaufladung 20)\n"
                                "\n**Nicht im Katalog**\n- Unbekannt\n")
                  .toStdString());
}

// Markup inside the character's own texts must stay inert: BBCode gets full-width brackets in
// place of square ones, and Markdown escapes brackets and asterisks with backslashes.
TEST_F(ForumTextTest, TextsOfTheCharacterAddNoMarkup)
{
    data.name = "[url=http://x]*Klick*[/url]";
    data.skills = {};
    const QString bb = characterForumPost(data, cat, ForumFormat::BBCode, {});
    EXPECT_FALSE(bb.contains(QStringLiteral("[url"))) << bb.toStdString();
    EXPECT_TRUE(bb.startsWith(QString::fromUtf8("[b]［url=http://x］*Klick*［/url］[/b]"))) << bb.toStdString();
    const QString md = characterForumPost(data, cat, ForumFormat::Markdown, {});
    EXPECT_TRUE(md.startsWith(QStringLiteral("**\\[url=http://x\\]\\*Klick\\*\\[/url\\]**"))) << md.toStdString();
}

} // namespace
} // namespace bvt::test
