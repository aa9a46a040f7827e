// The editor's two lists without windows: new and loaded characters, filter passes of each side,
// moves under filters, skills the catalogue lacks, passes that are abandoned or overtaken, and the
// small checks of the character windows.
#include "EditorFixture.h"

#include "characters/core/CharacterChecks.h"
#include "characters/core/CharacterEditorModel.h"

#include <vector>

using namespace bvt;
using bvt::test::CharacterCatalogueTest;

namespace {

using Names = QList<QByteArray>;

FilterTexts filters(QByteArray cls = "Klassenfilter", QByteArray type = "Typfilter",
                    QByteArray attribute = "Attributfilter", QByteArray chapter = "Kapitelfilter")
{
    return {std::move(cls), std::move(type), std::move(attribute), std::move(chapter)};
}

const FilterTexts kNoFilter = filters();
const Names kAllSorted = {"axtwurf", "Blitz", "Eisspeer", "Feuerball", "Gebet", "Heilung", "Schlag"};

// The places of the names in a side's list.
QList<int> placesOf(const CharacterEditorModel &model, EditorSide side, const Names &names)
{
    QList<int> places;
    const Names &shown = model.list(side).names();
    for (const QByteArray &name : names)
        places.append(int(shown.indexOf(name)));
    return places;
}

class EditorModel : public CharacterCatalogueTest {
protected:
    const Names &left() const { return model.list(EditorSide::Left).names(); }
    const Names &right() const { return model.list(EditorSide::Right).names(); }

    QList<QByteArray> moveRight(const Names &names, const FilterTexts &rightFilters = kNoFilter)
    {
        return model.move(EditorSide::Left, placesOf(model, EditorSide::Left, names), rightFilters);
    }
    QList<QByteArray> moveLeft(const Names &names, const FilterTexts &leftFilters = kNoFilter)
    {
        return model.move(EditorSide::Right, placesOf(model, EditorSide::Right, names), leftFilters);
    }

    CharacterEditorModel model;
};

} // namespace

TEST_F(EditorModel, NewCharacterOffersTheWholeCatalogueSortedWithoutRegardToCase)
{
    model.newCharacter();
    EXPECT_EQ(left(), kAllSorted);
    EXPECT_TRUE(right().isEmpty());
    EXPECT_TRUE(model.characterSkills().isEmpty());
    EXPECT_EQ(model.statusText(EditorSide::Left), QStringLiteral("7 / 7"));
    EXPECT_EQ(model.statusText(EditorSide::Right), QStringLiteral("0 / 7"));
}

TEST_F(EditorModel, OpenedCharacterShowsItsSkillsRightAndTheRestLeft)
{
    std::vector<int> positions;
    // Letter case of a file differs from the catalogue's; a skill may be there twice.
    model.openCharacter({"schlag", "Blitz", "Blitz", "Unbekannt"}, [&](int p) { positions.push_back(p); });
    EXPECT_EQ(right(), (Names{"Blitz", "Blitz", "schlag", "Unbekannt"}));
    EXPECT_EQ(model.characterSkills(), right());
    EXPECT_EQ(left(), (Names{"axtwurf", "Eisspeer", "Feuerball", "Gebet", "Heilung"}));
    EXPECT_EQ(positions, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(model.statusText(EditorSide::Right), QStringLiteral("4 / 7"));
}

TEST_F(EditorModel, FilterPassesOfEachSide)
{
    model.openCharacter({"Blitz", "Heilung", "Schlag"});
    std::vector<int> positions;
    PassHooks hooks;
    hooks.progress = [&](int p) { positions.push_back(p); };

    // Left: catalogue order walked (7 rows), the character's skills left out.
    ASSERT_TRUE(model.filter(EditorSide::Left, filters("Magier"), hooks));
    EXPECT_EQ(left(), (Names{"Eisspeer", "Feuerball"}));
    EXPECT_EQ(positions, (std::vector<int>{14, 29, 43, 57, 71, 86, 100}));

    // Right: the character's skills walked (3 entries).
    positions.clear();
    ASSERT_TRUE(model.filter(EditorSide::Right, filters("Klassenfilter", "Elite-Fertigkeit"), hooks));
    EXPECT_EQ(right(), (Names{"Blitz", "Heilung"}));
    EXPECT_EQ(positions, (std::vector<int>{33, 67, 100}));

    // No filter: every row of the source, no tests and no progress.
    positions.clear();
    ASSERT_TRUE(model.filter(EditorSide::Right, kNoFilter, hooks));
    ASSERT_TRUE(model.filter(EditorSide::Left, kNoFilter, hooks));
    EXPECT_EQ(right(), (Names{"Blitz", "Heilung", "Schlag"}));
    EXPECT_EQ(left(), (Names{"axtwurf", "Eisspeer", "Feuerball", "Gebet"}));
    EXPECT_TRUE(positions.empty());

    // A text that no row holds lets nothing pass.
    ASSERT_TRUE(model.filter(EditorSide::Left, filters("Klassenfilter", "standard")));
    EXPECT_TRUE(left().isEmpty());
    EXPECT_EQ(model.statusText(EditorSide::Left), QStringLiteral("0 / 7"));
}

TEST_F(EditorModel, MovedSkillsHiddenByTheDestinationFiltersVanishFromBothLists)
{
    model.newCharacter();
    const FilterTexts elite = filters("Klassenfilter", "Elite-Fertigkeit");
    ASSERT_TRUE(model.filter(EditorSide::Right, elite));

    const Names hidden = moveRight({"Feuerball", "Blitz", "Eisspeer"}, elite);
    EXPECT_EQ(hidden, (Names{"Eisspeer", "Feuerball"}));
    EXPECT_EQ(model.characterSkills(), (Names{"Blitz", "Eisspeer", "Feuerball"}));
    EXPECT_EQ(right(), Names{"Blitz"});
    EXPECT_EQ(left(), (Names{"axtwurf", "Gebet", "Heilung", "Schlag"}));

    // Back to the left while the left filters hide it: out of the character, in no list.
    ASSERT_TRUE(model.filter(EditorSide::Left, filters("Krieger")));
    EXPECT_EQ(moveLeft({"Blitz"}, filters("Krieger")), Names{"Blitz"});
    EXPECT_TRUE(right().isEmpty());
    EXPECT_EQ(model.characterSkills(), (Names{"Eisspeer", "Feuerball"}));
    EXPECT_EQ(left(), (Names{"axtwurf", "Schlag"}));
    // Without the left filters it is offered again.
    ASSERT_TRUE(model.filter(EditorSide::Left, kNoFilter));
    EXPECT_EQ(left(), (Names{"axtwurf", "Blitz", "Gebet", "Heilung", "Schlag"}));

    // Shown skills go to their sorted places; an empty selection moves nothing.
    ASSERT_TRUE(model.filter(EditorSide::Right, kNoFilter));
    moveRight({"Schlag", "axtwurf"});
    EXPECT_EQ(right(), (Names{"axtwurf", "Eisspeer", "Feuerball", "Schlag"}));
    EXPECT_TRUE(model.move(EditorSide::Left, {}, kNoFilter).isEmpty());
    EXPECT_EQ(model.characterSkills(), right());
}

TEST_F(EditorModel, ASkillHeldTwiceLeavesTheCharacterWithAllItsCopies)
{
    const struct {
        const char *what;
        Names character;
        Names selected;
    } cases[] = {
        {"one copy selected", {"Blitz", "blitz", "Schlag"}, {"Blitz"}},
        {"both copies selected", {"Blitz", "blitz", "Schlag"}, {"Blitz", "blitz"}},
        {"a name the catalogue lacks", {"Unbekannt", "Unbekannt", "Schlag"}, {"Unbekannt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        model.openCharacter(c.character);
        moveLeft(c.selected);
        EXPECT_EQ(model.characterSkills(), Names{"Schlag"});
        EXPECT_EQ(right(), Names{"Schlag"});
        // Offered once on the left, and never on both sides at once.
        EXPECT_EQ(left().count(c.selected.first()), 1);
        for (const QByteArray &name : left())
            for (const QByteArray &skill : model.characterSkills())
                EXPECT_NE(skillKey(name), skillKey(skill)) << name.toStdString();
        EXPECT_EQ(model.statusText(EditorSide::Left), QStringLiteral("%1 / 7").arg(left().size()));
    }
}

TEST_F(EditorModel, UnknownSkillsPassOnlyASideWithoutFiltersAndMoveBothWays)
{
    model.openCharacter({"Feuerball", "Unbekannt", "999"});
    EXPECT_EQ(right(), (Names{"999", "Feuerball", "Unbekannt"}));

    // A filtered right side hides them, but they stay in the character.
    ASSERT_TRUE(model.filter(EditorSide::Right, filters("Magier")));
    EXPECT_EQ(right(), Names{"Feuerball"});
    EXPECT_EQ(model.characterSkills().size(), 3);
    ASSERT_TRUE(model.filter(EditorSide::Right, kNoFilter));

    // Moved out of the character: offered on an unfiltered left side, hidden by a filtered one.
    EXPECT_TRUE(moveLeft({"Unbekannt"}).isEmpty());
    EXPECT_EQ(model.characterSkills(), (Names{"999", "Feuerball"}));
    EXPECT_TRUE(left().contains("Unbekannt"));
    EXPECT_EQ(model.releasedUnknownSkills(), Names{"Unbekannt"});
    ASSERT_TRUE(model.filter(EditorSide::Left, filters("Klassenfilter", "Standard")));
    EXPECT_FALSE(left().contains("Unbekannt"));
    EXPECT_EQ(moveLeft({"999"}, filters("Klassenfilter", "Standard")), Names{"999"});
    ASSERT_TRUE(model.filter(EditorSide::Left, kNoFilter));
    EXPECT_EQ(left(), (Names{"999", "axtwurf", "Blitz", "Eisspeer", "Gebet", "Heilung", "Schlag", "Unbekannt"}));

    // And back into the character, where a filtered right side hides it like any other.
    ASSERT_TRUE(model.filter(EditorSide::Right, filters("Magier")));
    EXPECT_EQ(moveRight({"Unbekannt"}, filters("Magier")), Names{"Unbekannt"});
    EXPECT_EQ(model.characterSkills(), (Names{"Feuerball", "Unbekannt"}));
    EXPECT_EQ(model.releasedUnknownSkills(), Names{"999"});
    EXPECT_FALSE(left().contains("Unbekannt"));
}

TEST_F(EditorModel, MovesUndoAndRedoThroughTheHistoryBackToTheStart)
{
    model.openCharacter({"Feuerball", "Unbekannt"});
    MoveHistory history;
    const auto move = [&](EditorSide from, const Names &names) {
        history.recordMove(model.skillsState());
        model.move(from, placesOf(model, from, names), kNoFilter);
    };
    const FilterTexts standard = filters("Klassenfilter", "Standard");
    const EditorSkills start = model.skillsState();
    const Names startLeft = left();

    move(EditorSide::Left, {"Blitz", "Gebet"});
    move(EditorSide::Right, {"Unbekannt", "Feuerball"});
    const EditorSkills end = model.skillsState();
    EXPECT_EQ(end.skills, (Names{"Blitz", "Gebet"}));
    EXPECT_EQ(end.released, Names{"Unbekannt"});
    EXPECT_FALSE(history.canRedo());

    // Undo with a filtered left side: the lists are filled under the sides' texts.
    model.restoreSkills(*history.undo(model.skillsState()), standard, kNoFilter);
    EXPECT_EQ(model.characterSkills(), (Names{"Blitz", "Feuerball", "Gebet", "Unbekannt"}));
    EXPECT_TRUE(model.releasedUnknownSkills().isEmpty());
    EXPECT_EQ(left(), (Names{"Eisspeer", "Schlag"}));
    EXPECT_EQ(right(), model.characterSkills());
    model.restoreSkills(*history.undo(model.skillsState()), kNoFilter, kNoFilter);
    EXPECT_EQ(model.skillsState(), start);
    EXPECT_EQ(left(), startLeft);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo(model.skillsState()).has_value());

    model.restoreSkills(*history.redo(model.skillsState()), kNoFilter, kNoFilter);
    model.restoreSkills(*history.redo(model.skillsState()), kNoFilter, kNoFilter);
    EXPECT_EQ(model.skillsState(), end);
    EXPECT_TRUE(left().contains("Unbekannt")) << "the released name is offered again";
    EXPECT_FALSE(history.canRedo());

    // A new move after an undo drops the redo; a save clears everything.
    model.restoreSkills(*history.undo(model.skillsState()), kNoFilter, kNoFilter);
    move(EditorSide::Left, {"Schlag"});
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.canUndo());
    history.clear();
    EXPECT_FALSE(history.canUndo());
}

TEST_F(EditorModel, AnAbandonedPassLeavesTheListAlone)
{
    model.newCharacter();
    PassHooks hooks;
    hooks.abandoned = [] { return true; };
    hooks.progress = [](int) {};
    EXPECT_FALSE(model.filter(EditorSide::Left, filters("Magier"), hooks));
    EXPECT_EQ(left(), kAllSorted);
}

TEST_F(EditorModel, APassOvertakenByAMoveStartsAgainAndShowsTheLatestState)
{
    model.newCharacter();
    ASSERT_TRUE(model.filter(EditorSide::Right, kNoFilter));
    moveRight({"Feuerball", "Blitz"});
    // While the right pass services events the user moves Blitz back to the left.
    bool moved = false;
    int calls = 0;
    PassHooks hooks;
    hooks.progress = [&](int) {
        ++calls;
        if (!moved) {
            moved = true;
            moveLeft({"Blitz"});
        }
    };
    ASSERT_TRUE(model.filter(EditorSide::Right, filters("Magier"), hooks));
    EXPECT_EQ(right(), Names{"Feuerball"});
    EXPECT_EQ(model.characterSkills(), Names{"Feuerball"});
    // One row of the first walk, then the whole new walk over one entry.
    EXPECT_EQ(calls, 2);

    // The same on the left: the moved skill never shows on both sides.
    moved = false;
    hooks.progress = [&](int) {
        if (!moved) {
            moved = true;
            moveRight({"Eisspeer"});
        }
    };
    ASSERT_TRUE(model.filter(EditorSide::Left, filters("Magier"), hooks));
    EXPECT_EQ(left(), Names{"Blitz"});
    EXPECT_EQ(model.characterSkills(), (Names{"Eisspeer", "Feuerball"}));
}

TEST_F(EditorModel, SideFiltersAreTheFourTextsOfTheirHalfOfTheFile)
{
    CharacterData data;
    data.filters = {"a", "b", "c", "d", "e", "f", "g", "h"};
    EXPECT_EQ(sideFilters(data, EditorSide::Left), filters("a", "b", "c", "d"));
    EXPECT_EQ(sideFilters(data, EditorSide::Right), filters("e", "f", "g", "h"));
    setSideFilters(data, EditorSide::Right, filters("1", "2", "3", "4"));
    EXPECT_EQ(data.filters, (std::array<QByteArray, 8>{"a", "b", "c", "d", "1", "2", "3", "4"}));
}

// ---- Checks of the character windows ----

TEST_F(EditorModel, ClassBoxesOfferTheClassListNoneOnlySecond)
{
    EXPECT_EQ(firstClassEntries(), (Names{"Magier", "M\xF6nch", "Krieger"}));
    EXPECT_EQ(secondClassEntries(), (Names{"Magier", "M\xF6nch", "Krieger", "Keine"}));
}

TEST_F(EditorModel, ClassCheckKeepsClassNamesInAnyCaseElseThePlaceholder)
{
    const struct {
        QByteArray text;
        QByteArray kept;
    } cases[] = {
        {"Magier", "Magier"},   {"MAGIER", "MAGIER"},      {"m\xD6nch", "m\xD6nch"}, {"Keine", "Keine"},
        {"Magie", "1. Klasse"}, {"standard", "1. Klasse"}, {"", "1. Klasse"},        {"1. Klasse", "1. Klasse"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkedClassText(c.text, "1. Klasse"), c.kept) << c.text.toStdString();
}

TEST_F(EditorModel, NewCharacterValidation)
{
    const struct {
        QByteArray name, class1, class2, error;
    } cases[] = {
        {"Held", "Magier", "Keine", ""},
        {"   ", "Magier", "Magier", ""},
        {"", "Magier", "Keine", "ErrorChooseName"},
        {"Charaktername", "Magier", "Keine", "ErrorChooseName"},
        {"", "1. Klasse", "2. Klasse", "ErrorChooseName"},
        {"Held", "1. Klasse", "Keine", "ErrorChooseClass"},
        {"Held", "Magier", "2. Klasse", "ErrorChooseClass"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(newCharacterError(c.name, c.class1, c.class2), c.error) << c.name.toStdString();
}

TEST_F(EditorModel, SaveAsCollidesOnlyWithAFileThatAnotherEditorHasOpen)
{
    WindowTracking tracking;
    tracking.OpenFiles = {QStringLiteral("/c/Held.fcd"), QStringLiteral("/c/Zwerg.fcd")};
    EXPECT_TRUE(fileInUseByOther(QStringLiteral("/c/Zwerg.fcd"), QStringLiteral("/c/Held.fcd"), tracking));
    EXPECT_TRUE(fileInUseByOther(QStringLiteral("/c/./Zwerg.fcd"), QString(), tracking));
    // Another file where letter case counts.
    EXPECT_FALSE(fileInUseByOther(QStringLiteral("/c/ZWERG.fcd"), QString(), tracking));
    EXPECT_FALSE(fileInUseByOther(QStringLiteral("/c/Held.fcd"), QStringLiteral("/c/Held.fcd"), tracking));
    EXPECT_FALSE(fileInUseByOther(QStringLiteral("/c/Neu.fcd"), QStringLiteral("/c/Held.fcd"), tracking));
}

TEST_F(EditorModel, OwnClassesOnlyLimitsTheOfferToTheTwoClassesAndMarksTheRest)
{
    model.openCharacter({"Blitz", "Heilung", "Unbekannt"});
    model.setOwnClassesOnly(true, "Magier", "Keine");
    ASSERT_TRUE(model.filter(EditorSide::Left, kNoFilter));
    EXPECT_EQ(left(), (Names{"Eisspeer", "Feuerball"}));
    // A skill of another class moved out of the character is not offered either.
    EXPECT_EQ(moveLeft({"Heilung"}), Names{"Heilung"});
    EXPECT_EQ(left(), (Names{"Eisspeer", "Feuerball"}));
    EXPECT_EQ(moveLeft({"Blitz"}), Names{});
    EXPECT_EQ(left(), (Names{"Blitz", "Eisspeer", "Feuerball"}));

    struct Case {
        const char *skill;
        bool outside;
    };
    for (const Case c : {Case{"Blitz", false}, Case{"heilung", true}, Case{"Schlag", true}, Case{"Unbekannt", false}})
        EXPECT_EQ(model.outsideClasses(c.skill, "Magier", "Keine"), c.outside) << c.skill;
    EXPECT_FALSE(model.outsideClasses("Heilung", "Magier", "M\xF6nch"));

    // Off again: the whole catalogue but the character's skills.
    model.setOwnClassesOnly(false, "Magier", "Keine");
    ASSERT_TRUE(model.filter(EditorSide::Left, kNoFilter));
    EXPECT_EQ(left(), (Names{"axtwurf", "Blitz", "Eisspeer", "Feuerball", "Gebet", "Heilung", "Schlag"}));
}
