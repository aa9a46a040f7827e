// The characters a catalogue change touches, read from real character files.
#include "characters/core/TouchedCharacters.h"

#include "data/Catalogue.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace bvt::test {
namespace {

void addSkill(Catalogue &cat, const QByteArray &number, const QByteArray &name, const QByteArray &energy = "0")
{
    for (int c = 0; c < Catalogue::kColumns; ++c) {
        QByteArray cell = c == Catalogue::Name ? name : c == Catalogue::Number ? number : "x";
        if (c == Catalogue::Energy)
            cell = energy;
        cat.mutableColumn(c).append(cell);
    }
}

// Earlier: 1 Hieb, 2 Schildwall, 3 Schrei, 4 Ruf. Later (the catalogue of the run): Hieb with
// energy, Schildwall renamed Schildmauer, Schrei unchanged, Ruf removed, 5 Licht new.
class TouchedCharactersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addSkill(before, "1", "Hieb");
        addSkill(before, "2", "Schildwall");
        addSkill(before, "3", "Schrei");
        addSkill(before, "4", "Ruf");
        Catalogue &after = catalogue();
        addSkill(after, "1", "Hieb", "5");
        addSkill(after, "2", "Schildmauer");
        addSkill(after, "3", "Schrei");
        addSkill(after, "5", "Licht");
        comparison = compareSkillTables(before, after);
    }

    // A character file in the number form.
    QString numbers(const char *file, const QByteArray &name, const QList<QByteArray> &skillNumbers) const
    {
        QByteArray text =
            "[Char]\n0=" + name + "\n[Info]\n0=1\n1=" + QByteArray::number(skillNumbers.size()) + "\n[List]\n";
        for (qsizetype k = 0; k < skillNumbers.size(); ++k)
            text += QByteArray::number(k) + "=" + skillNumbers[k] + "\n";
        folder.writeData(QLatin1String(file), text);
        return folder.path(QLatin1String(file));
    }

    ProgramFolder folder;
    Catalogue before;
    CatalogueComparison comparison;
};

TEST_F(TouchedCharactersTest, ListsTheCharactersWithRemovedOrChangedSkillsInTheOrderGiven)
{
    const QString changed = numbers("changed.fcd", "Krieger", {"3", "1"});
    const QString untouched = numbers("untouched.fcd", "Ruhig", {"3", "5"});
    const QString removedAndRenamed = numbers("removed.fcd", "Alt", {"4", "2", "3"});
    // The old name form names skills by their names: the earlier name of a renamed skill.
    folder.writeData("legacy.fcd", "[Char]\n0=Vorfahr\n[Info]\n0=1\n[List]\n0=schildwall\n1=Schrei\n");
    const QString legacy = folder.path("legacy.fcd");
    const QString missing = folder.path("fehlt.fcd");
    QDir().mkpath(folder.path("ordner.fcd"));
    const QString unreadable = folder.path("ordner.fcd");

    const std::vector<TouchedCharacter> touched =
        touchedCharacters({removedAndRenamed, missing, untouched, changed, unreadable, legacy}, comparison, before);
    ASSERT_EQ(touched.size(), 3u);
    // Removed skills keep the text the editor shows for them (their number); changed ones their new name.
    EXPECT_EQ(touched[0], (TouchedCharacter{removedAndRenamed, "Alt", {"4", "Schildmauer"}}));
    EXPECT_EQ(touched[1], (TouchedCharacter{changed, "Krieger", {"Hieb"}}));
    EXPECT_EQ(touched[2], (TouchedCharacter{legacy, "Vorfahr", {"schildwall"}}));
    EXPECT_FALSE(folder.exists("fehlt.fcd"));
}

TEST_F(TouchedCharactersTest, NothingIsTouchedWhenOnlySkillsWereAdded)
{
    Catalogue only;
    addSkill(only, "1", "Hieb", "5");
    addSkill(only, "2", "Schildmauer");
    addSkill(only, "3", "Schrei");
    const CatalogueComparison added = compareSkillTables(only, catalogue());
    ASSERT_EQ(added.added, 1);
    const QString path = numbers("all.fcd", "Alle", {"1", "2", "3", "5"});
    EXPECT_TRUE(touchedCharacters({path}, added, only).empty());
}

TEST_F(TouchedCharactersTest, EachTouchedSkillIsNamedOnce)
{
    // Letter case does not make another skill.
    EXPECT_EQ(touchedSkills({"Hieb", "hieb", "Hieb", "Schrei", "4", "4"}, comparison, before, catalogue()),
              (QList<QByteArray>{"Hieb", "4"}));
}

} // namespace
} // namespace bvt::test
