// The character editor window: its controls, new and loaded characters, filters and moves through
// its controls, detail panes, save and save-as with their messages, the close query, failed saves,
// skills the catalogue lacks, and the windows opened through the program's window hooks.
#include "EditorFixture.h"

#include "browsing/gui/NoMatchesNote.h"
#include "platform/core/FileError.h"
#include "platform/core/SaveFile.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/ProgressWindow.h"
#include "data/IniFile.h"
#include "app/gui/ProgramWindows.h"

#include <QCheckBox>
#include <QDir>
#include <QTextEdit>
#include <QTimer>

#include <functional>

using namespace bvt;
using bvt::test::CharacterWindowTest;
using bvt::test::choose;
using bvt::test::names;

namespace {

// The whole catalogue in the order the left list shows it for a new character. The lowercase
// "axtwurf" comes ahead of "Blitz", so the expected order is not a plain case-sensitive code
// order.
const QStringList kAllSkills = {QStringLiteral("axtwurf"),   QStringLiteral("Blitz"), QStringLiteral("Eisspeer"),
                                QStringLiteral("Feuerball"), QStringLiteral("Gebet"), QStringLiteral("Heilung"),
                                QStringLiteral("Schlag")};

// Collects every item text of a combo box in index order, placeholder entry included, so a whole
// box can be compared with one EXPECT_EQ. An empty box gives an empty list.
QStringList entriesOf(const QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// Fixture that adds raw file reading and an editor lookup to the character window fixture, for
// tests that check bytes on disk or windows opened by the program itself.
class GuiCharacter : public CharacterWindowTest {
protected:
    // Returns the file's bytes unchanged, or an empty array when it cannot be opened. Tests
    // compare these bytes before and after an action to prove a file was or was not rewritten. A
    // missing file and an empty file read the same.
    QByteArray readPlain(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    // The character a file holds now.
    CharacterData stored(const QString &path) const { return readCharacterFile(path).data; }

    // Returns the first top-level TCharacter, or null when none is open. It is used when the
    // program, not the fixture, created the editor. With several editors open, which one comes
    // first depends on the order topLevelWidgets reports.
    TCharacter *findEditor() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TCharacter *>(w))
                return editor;
        return nullptr;
    }
};

} // namespace

// Checks the editor's layout, hints, pictures and the progress window left over from creating a
// new character.
TEST_F(GuiCharacter, ControlsSitAtTheirPlacesDressedFromTheCharacterSection)
{
    TCharacter *editor = newEditor();
    bvt::test::expectSkinnedWindow(editor, QStringLiteral("Character"), QStringLiteral("Brevant - Charakter Editor"),
                                   QSize(577, 649));
    // The editor sits directly under the main window: the same x, and a y one pixel below the
    // frame's bottom edge. For example, a frame bottom of 199 puts the editor at y 200.
    EXPECT_EQ(editor->pos(), QPoint(main->x(), main->frameGeometry().bottom() + 1));
    // Each entry pairs a control with its object name and expected rectangle. NoneHidden requires
    // every listed control to be shown.
    bvt::test::expectControlsAtTheirPlaces(
        {
            {editor->ImBackground, "ImBackground", QRect(0, 0, 577, 649)},
            {editor->ImClose, "ImClose", QRect(544, 8, 22, 22)},
            {editor->BtSave, "BtSave", QRect(8, 56, 137, 53)},
            {editor->BtSaveAs, "BtSaveAs", QRect(152, 56, 137, 53)},
            {editor->EdName, "EdName", QRect(296, 56, 273, 21)},
            {editor->CbClass1, "CbClass1", QRect(296, 88, 137, 21)},
            {editor->CbClass2, "CbClass2", QRect(440, 88, 129, 21)},
            {editor->ImLeft, "ImLeft", QRect(9, 121, 65, 65)},
            {editor->MeLeft, "MeLeft", QRect(80, 120, 209, 66)},
            {editor->ImRight, "ImRight", QRect(297, 121, 65, 65)},
            {editor->MeRight, "MeRight", QRect(368, 120, 201, 66)},
            {editor->LbStatusLeft, "LbStatusLeft", QRect(208, 218, 57, 12)},
            {editor->LbStatusRight, "LbStatusRight", QRect(512, 218, 57, 12)},
            {editor->CoClassLeft, "CoClassLeft", QRect(8, 232, 129, 21)},
            {editor->CoAttributeLeft, "CoAttributeLeft", QRect(144, 232, 121, 21)},
            {editor->CoTypeLeft, "CoTypeLeft", QRect(8, 264, 129, 21)},
            {editor->CoUnitLeft, "CoUnitLeft", QRect(144, 264, 121, 21)},
            {editor->CoClassRight, "CoClassRight", QRect(312, 232, 129, 21)},
            {editor->CoAttributeRight, "CoAttributeRight", QRect(448, 232, 121, 21)},
            {editor->CoTypeRight, "CoTypeRight", QRect(312, 264, 129, 21)},
            {editor->CoUnitRight, "CoUnitRight", QRect(448, 264, 121, 21)},
            {editor->BtAdd, "BtAdd", QRect(272, 232, 33, 201)},
            {editor->BtRemove, "BtRemove", QRect(272, 438, 33, 201)},
            // The search box of each side takes the top of the lengthened list's place.
            {editor->EdSearchLeft, "EdSearchLeft", QRect(8, 296, 120, 21)},
            {editor->ChOwnClasses, "ChOwnClasses", QRect(132, 296, 133, 21)},
            {editor->LiLeft, "LiLeft", QRect(8, 320, 257, 319)},
            {editor->EdSearchRight, "EdSearchRight", QRect(312, 296, 257, 21)},
            {editor->LiRight, "LiRight", QRect(312, 320, 257, 319)},
        },
        bvt::test::PlacesShown::NoneHidden);
    // These two buttons exist but must stay hidden and disabled, so they can be neither seen nor
    // clicked.
    for (PictureControl *unused : {editor->BtGoFgrLeft, editor->BtGoFgrRight}) {
        EXPECT_TRUE(unused->isHidden());
        EXPECT_FALSE(unused->isEnabled());
    }
    EXPECT_EQ(editor->BtSave->hint(), QStringLiteral("Speichern (Strg+S)"));
    EXPECT_EQ(editor->BtSaveAs->hint(), QStringLiteral("Speichern unter ... (Strg+Umschalt+S)"));
    EXPECT_EQ(editor->BtAdd->hint(), QStringLiteral("Nach rechts verschieben"));
    EXPECT_EQ(editor->BtRemove->hint(), QStringLiteral("Nach links verschieben"));
    EXPECT_EQ(editor->ImLeft->hint(), QString::fromUtf8("Klicken für mehr Informationen"));
    EXPECT_EQ(editor->ImRight->hint(), editor->ImLeft->hint());
    // Extended selection lets several rows be selected and moved in one step, which the move tests
    // rely on.
    EXPECT_EQ(editor->LiLeft->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(editor->MeLeft->isReadOnly());

    EXPECT_EQ(editor->ImBackground->picturePath(), design(QStringLiteral("form_character.jpg")));
    EXPECT_EQ(editor->ImLeft->picturePath(), design(QStringLiteral("skill_empty.jpg")));
    EXPECT_EQ(editor->BtRemove->picturePath(), design(QStringLiteral("btremove.jpg")));
    // Hovering swaps a button's picture to its "_on" variant, and leaving swaps it back to the
    // plain one.
    test::sendEnter(editor->BtSave);
    EXPECT_EQ(editor->BtSave->picturePath(), design(QStringLiteral("btsave_on.jpg")));
    test::sendLeave(editor->BtSave);
    EXPECT_EQ(editor->BtSave->picturePath(), design(QStringLiteral("btsave.jpg")));

    // The progress window ran for the new character and is gone again.
    EXPECT_TRUE(editor->JvProgressDialog->isHidden());
    // Caption and text are those of the last task it ran. Position 100 shows that the task ran to
    // its end before the window was hidden.
    EXPECT_EQ(editor->JvProgressDialog->caption(), text("PleaseWait"));
    EXPECT_EQ(editor->JvProgressDialog->text(), text("CreatingCharacter"));
    EXPECT_EQ(editor->JvProgressDialog->position(), 100);
    // Creating a character must not raise any message box.
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// A second editor gets its own object name but still reads the "Character" skin section, so both
// windows look alike.
TEST_F(GuiCharacter, SecondEditorIsNamedCharacter1AndReadsTheSameSection)
{
    TCharacter *first = newEditor();
    TCharacter *second = newEditor("Zwerg");
    EXPECT_EQ(first->objectName(), QStringLiteral("Character"));
    EXPECT_EQ(second->objectName(), QStringLiteral("Character_1"));
    EXPECT_EQ(second->ImBackground->picturePath(), design(QStringLiteral("form_character.jpg")));
    // Hover on the second editor's close picture proves that its skin pictures were loaded from
    // that section too.
    test::sendEnter(second->ImClose);
    EXPECT_EQ(second->ImClose->picturePath(), design(QStringLiteral("imclose_on.jpg")));
    // EditorCount follows live editors: it rises with each new one and falls when one is
    // destroyed.
    EXPECT_EQ(main->EditorCount, 2);
    delete first;
    EXPECT_EQ(main->EditorCount, 1);
    // The first name is free again for the next editor.
    EXPECT_EQ(newEditor()->objectName(), QStringLiteral("Character"));
}

// A new character offers every skill on the left, nothing on the right, and every filter box at
// its placeholder.
TEST_F(GuiCharacter, NewCharacterShowsTheWholeCatalogueLeftAndNoFilters)
{
    TCharacter *editor = newEditor("Held", "Magier", "Keine");
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Held"));
    EXPECT_EQ(editor->CbClass1->currentText(), QStringLiteral("Magier"));
    EXPECT_EQ(editor->CbClass2->currentText(), QStringLiteral("Keine"));
    EXPECT_EQ(rows(editor->LiLeft), kAllSkills);
    EXPECT_TRUE(rows(editor->LiRight).isEmpty());
    // The status reads "shown / catalogue size". The right side also divides by the catalogue's 7,
    // not by the character's own count: 0 / 7.
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("7 / 7"));
    EXPECT_EQ(editor->LbStatusRight->text(), QStringLiteral("0 / 7"));
    // A new character starts unmodified and without a path. Because of that, its first save goes
    // through save-as.
    EXPECT_FALSE(editor->Modified);
    EXPECT_TRUE(editor->FilePath.isEmpty());
    EXPECT_EQ(main->EditorCount, 1);

    // Each class filter holds its placeholder first, then the classes, then "Keine".
    for (QComboBox *box : {editor->CoClassLeft, editor->CoClassRight}) {
        EXPECT_EQ(box->currentText(), QStringLiteral("Klassenfilter"));
        EXPECT_EQ(entriesOf(box),
                  (QStringList{QStringLiteral("Klassenfilter"), QStringLiteral("Magier"), QString::fromUtf8("Mönch"),
                               QStringLiteral("Krieger"), QStringLiteral("Keine")}));
    }
    for (QComboBox *box : {editor->CoTypeLeft, editor->CoTypeRight})
        EXPECT_EQ(entriesOf(box), (QStringList{QStringLiteral("Typfilter"), QStringLiteral("Elite-Fertigkeit"),
                                               QStringLiteral("Standard")}));
    for (QComboBox *box : {editor->CoUnitLeft, editor->CoUnitRight})
        EXPECT_EQ(entriesOf(box), (QStringList{QStringLiteral("Kapitelfilter"), QStringLiteral("Kapitel Eins"),
                                               QStringLiteral("Kapitel Zwei")}));
    // Attribute boxes hold only their placeholder until a class or type choice refills them.
    for (QComboBox *box : {editor->CoAttributeLeft, editor->CoAttributeRight}) {
        EXPECT_EQ(box->currentText(), QStringLiteral("Attributfilter"));
        EXPECT_EQ(entriesOf(box), QStringList{QStringLiteral("Attributfilter")});
    }
    // The first class box lacks "Keine", which the second class box offers.
    EXPECT_EQ(entriesOf(editor->CbClass1),
              (QStringList{QStringLiteral("Magier"), QString::fromUtf8("Mönch"), QStringLiteral("Krieger")}));
    EXPECT_EQ(entriesOf(editor->CbClass2), (QStringList{QStringLiteral("Magier"), QString::fromUtf8("Mönch"),
                                                        QStringLiteral("Krieger"), QStringLiteral("Keine")}));
}

// A class choice refills the attribute box of its own side only, then filters that side's list.
TEST_F(GuiCharacter, AClassFilterRefillsOnlyItsSidesAttributeBoxAndFilters)
{
    TCharacter *editor = newEditor();
    choose(editor->CoClassLeft, QStringLiteral("Magier"));
    // For "Magier" the attribute box gets three attributes, behind its placeholder.
    EXPECT_EQ(entriesOf(editor->CoAttributeLeft),
              (QStringList{QStringLiteral("Attributfilter"), QStringLiteral("Feuermagie"), QStringLiteral("Luftmagie"),
                           QStringLiteral("Wassermagie")}));
    EXPECT_EQ(editor->CoAttributeLeft->currentText(), QStringLiteral("Attributfilter"));
    EXPECT_EQ(rows(editor->LiLeft),
              (QStringList{QStringLiteral("Blitz"), QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("3 / 7"));
    // The other side's attribute box is left untouched.
    EXPECT_EQ(entriesOf(editor->CoAttributeRight), QStringList{QStringLiteral("Attributfilter")});
    // Filter choices are part of the character, so choosing one marks it modified. Search text
    // does not do this.
    EXPECT_TRUE(editor->Modified);

    // An attribute filters without a refill.
    choose(editor->CoAttributeLeft, QStringLiteral("Luftmagie"));
    EXPECT_EQ(rows(editor->LiLeft), QStringList{QStringLiteral("Blitz")});
    // The box still holds its four entries, so choosing an attribute did not refill it.
    EXPECT_EQ(entriesOf(editor->CoAttributeLeft).size(), 4);

    // The type refills too, and so resets the attribute.
    choose(editor->CoTypeLeft, QStringLiteral("Standard"));
    // Choosing a type refilled the attribute box, which sent it back to the placeholder.
    EXPECT_EQ(editor->CoAttributeLeft->currentText(), QStringLiteral("Attributfilter"));
    EXPECT_EQ(rows(editor->LiLeft), (QStringList{QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    // During the filter pass the progress window switched to the filtering text, and it was hidden
    // again afterwards.
    EXPECT_EQ(editor->JvProgressDialog->text(), text("Filtering"));
    EXPECT_TRUE(editor->JvProgressDialog->isHidden());
}

TEST_F(GuiCharacter, ABoxChangedWhileAPassRunsAbandonsItForTheLatestTexts)
{
    TCharacter *editor = newEditor();
    // The change arrives while the first pass services events.
    QTimer::singleShot(0, editor, [editor] { choose(editor->CoClassLeft, QStringLiteral("Krieger")); });
    // The timer fires inside the "Magier" pass, while that pass services events, and changes the
    // box to "Krieger". The earlier pass must give up so that only the latest texts decide the
    // result.
    choose(editor->CoClassLeft, QStringLiteral("Magier"));
    EXPECT_EQ(editor->CoClassLeft->currentText(), QStringLiteral("Krieger"));
    // Only the Krieger result remains: two rows, the Krieger attribute, and 2 / 7. Nothing of the
    // Magier pass is left over.
    EXPECT_EQ(rows(editor->LiLeft), (QStringList{QStringLiteral("axtwurf"), QStringLiteral("Schlag")}));
    EXPECT_EQ(entriesOf(editor->CoAttributeLeft),
              (QStringList{QStringLiteral("Attributfilter"), QString::fromUtf8("Stärke")}));
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("2 / 7"));
    EXPECT_TRUE(editor->JvProgressDialog->isHidden());
}

// A move transfers every selected skill into the character, even those the target side's filters
// then hide.
TEST_F(GuiCharacter, MovesUnderFiltersKeepHiddenSkillsInTheCharacterOnly)
{
    TCharacter *editor = newEditor();
    // With the right side showing only elite skills, just "Blitz" of the three moved skills will
    // appear there.
    choose(editor->CoTypeRight, QStringLiteral("Elite-Fertigkeit"));
    select(editor->LiLeft, {QStringLiteral("Feuerball"), QStringLiteral("Blitz"), QStringLiteral("Eisspeer")});
    // The left detail pane's skill number is kept, to show that moving rows does not change the
    // pane.
    const int shownNumber = editor->LeftSkillNumber();
    // Modified is cleared so that the click's own effect can be seen.
    editor->Modified = false;
    test::sendClick(editor->BtAdd);
    // All three selected skills are in the character, sorted by name and not in the order they
    // were selected.
    EXPECT_EQ(names(editor->CharacterSkills()),
              (QStringList{QStringLiteral("Blitz"), QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Blitz")});
    EXPECT_EQ(rows(editor->LiLeft), (QStringList{QStringLiteral("axtwurf"), QStringLiteral("Gebet"),
                                                 QStringLiteral("Heilung"), QStringLiteral("Schlag")}));
    // Left shows the 4 skills not in the character. Right shows 1 because its type filter hides
    // "Eisspeer" and "Feuerball".
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("4 / 7"));
    EXPECT_EQ(editor->LbStatusRight->text(), QStringLiteral("1 / 7"));
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->LeftSkillNumber(), shownNumber);

    // Back to the left while the left filters hide it; Enter moves the selected rows.
    choose(editor->CoClassLeft, QStringLiteral("Krieger"));
    // The left class filter is "Krieger", so "Blitz" goes back to the catalogue side but stays
    // hidden there.
    select(editor->LiRight, {QStringLiteral("Blitz")});
    // Return in a list moves its selected rows to the other side, like the buttons do.
    sendKey(editor->LiRight, Qt::Key_Return);
    EXPECT_TRUE(rows(editor->LiRight).isEmpty());
    EXPECT_EQ(names(editor->CharacterSkills()), (QStringList{QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    EXPECT_EQ(rows(editor->LiLeft), (QStringList{QStringLiteral("axtwurf"), QStringLiteral("Schlag")}));
    choose(editor->CoClassLeft, QStringLiteral("Klassenfilter"));
    EXPECT_TRUE(rows(editor->LiLeft).contains(QStringLiteral("Blitz")));
    // With no class filter, the left shows 7 minus the 2 skills still in the character, so 5 / 7.
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("5 / 7"));

    // The remove button moves the other way.
    choose(editor->CoTypeRight, QStringLiteral("Typfilter"));
    // Clearing the right type filter shows both remaining skills again, so "Eisspeer" can be
    // selected.
    select(editor->LiRight, {QStringLiteral("Eisspeer")});
    test::sendClick(editor->BtRemove);
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Feuerball")});
    EXPECT_TRUE(rows(editor->LiLeft).contains(QStringLiteral("Eisspeer")));
}

// Each side's search box filters only its own list. The search text is never stored in the
// character and never marks it modified.
TEST_F(GuiCharacter, EachSideSearchesOnItsOwnAndTheSearchIsNotPartOfTheCharacter)
{
    TCharacter *editor = newEditor();
    // "EI" matches "Heilung" in the middle of the word, so the search ignores case and matches
    // anywhere in the name.
    typeInto(editor->EdSearchLeft, QStringLiteral("EI"));
    EXPECT_EQ(rows(editor->LiLeft), (QStringList{QStringLiteral("Eisspeer"), QStringLiteral("Heilung")}));
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("2 / 7"));
    EXPECT_FALSE(editor->Modified) << "the search text is not stored";
    EXPECT_TRUE(editor->JvProgressDialog->isHidden());
    // Eight stored filter texts: the left side's class, type, attribute and unit boxes, then the
    // right side's in the same order. All are still placeholders, so the search left no trace.
    const std::array<QByteArray, 8> noFilters = {"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter",
                                                 "Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};
    EXPECT_EQ(editor->currentCharacter().filters, noFilters);

    // The class filter and the search apply together: of the two "EI" matches, only "Eisspeer"
    // belongs to "Magier".
    choose(editor->CoClassLeft, QStringLiteral("Magier"));
    EXPECT_EQ(rows(editor->LiLeft), QStringList{QStringLiteral("Eisspeer")});
    EXPECT_TRUE(editor->Modified);

    // A skill moved to the right while the right search does not find it is in the character only.
    typeInto(editor->EdSearchRight, QStringLiteral("blitz"));
    // The character has no skills yet, but the right side is filtering by search, so its "no
    // matches" note shows.
    EXPECT_TRUE(editor->noMatchesNote(EditorSide::Right)->isVisibleTo(editor));
    select(editor->LiLeft, {QStringLiteral("Eisspeer")});
    // "Eisspeer" joins the character, but the right search hides it. The left list empties because
    // "Eisspeer" was its only match, so both notes show.
    test::sendClick(editor->BtAdd);
    EXPECT_EQ(names(editor->CharacterSkills()), QStringList{QStringLiteral("Eisspeer")});
    EXPECT_TRUE(rows(editor->LiRight).isEmpty());
    EXPECT_TRUE(rows(editor->LiLeft).isEmpty());
    EXPECT_TRUE(editor->noMatchesNote(EditorSide::Right)->isVisibleTo(editor));
    EXPECT_TRUE(editor->noMatchesNote(EditorSide::Left)->isVisibleTo(editor));

    // Esc in a side's search box resets that side only.
    sendKey(editor->EdSearchRight, Qt::Key_Escape);
    // Once the right search is reset, the moved skill appears. The left side keeps its search and
    // its class filter.
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Eisspeer")});
    EXPECT_FALSE(editor->noMatchesNote(EditorSide::Right)->isVisibleTo(editor));
    EXPECT_EQ(editor->EdSearchLeft->text(), QStringLiteral("EI"));
    EXPECT_EQ(editor->CoClassLeft->currentText(), QStringLiteral("Magier"));
    // Esc in a filter box resets its side's boxes and search alike.
    sendKey(editor->CoClassLeft->lineEdit(), Qt::Key_Escape);
    // Esc cleared both the search text and the side's filter boxes.
    EXPECT_TRUE(editor->EdSearchLeft->text().isEmpty());
    EXPECT_EQ(editor->CoClassLeft->currentText(), QStringLiteral("Klassenfilter"));
    // The left now offers the whole catalogue except "Eisspeer", which is in the character.
    QStringList offered = kAllSkills;
    offered.removeAll(QStringLiteral("Eisspeer"));
    EXPECT_EQ(rows(editor->LiLeft), offered);
}

// An empty list shows its note only while its side has a filter or search set. An empty character
// alone is not enough.
TEST_F(GuiCharacter, AnEmptyListSaysNoMatchesOnlyWhenItsSideFilters)
{
    TCharacter *editor = newEditor();
    EXPECT_TRUE(rows(editor->LiRight).isEmpty());
    EXPECT_FALSE(editor->noMatchesNote(EditorSide::Right)->isVisibleTo(editor)) << "a new character has no skills";
    // A type filter on the still-empty right side is enough to bring up the note.
    choose(editor->CoTypeRight, QStringLiteral("Standard"));
    EXPECT_TRUE(editor->noMatchesNote(EditorSide::Right)->isVisibleTo(editor));
    EXPECT_EQ(editor->noMatchesNote(EditorSide::Right)->text(), QStringLiteral("Keine Treffer"));
}

// Enter with no rows selected moves nothing, yet it still marks the character modified.
TEST_F(GuiCharacter, EnterWithoutSelectionOnlyMarksTheCharacterModified)
{
    TCharacter *editor = newEditor();
    ASSERT_FALSE(editor->Modified);
    sendKey(editor->LiLeft, Qt::Key_Enter);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(rows(editor->LiLeft), kAllSkills);
    EXPECT_TRUE(editor->CharacterSkills().isEmpty());
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("7 / 7"));
}

// A double click first selects the row, which fills the left pane, and then moves the skill to the
// right.
TEST_F(GuiCharacter, DoubleClickShowsTheSkillThenMovesIt)
{
    TCharacter *editor = newEditor();
    doubleClickRow(editor->LiLeft, QStringLiteral("Feuerball"));
    // "Feuerball" has skill number 101. Its picture comes from the skills folder and its text goes
    // into the left memo.
    EXPECT_EQ(editor->LeftSkillNumber(), 101);
    EXPECT_EQ(editor->ImLeft->picturePath(), folder.path(QStringLiteral("gfx/skills/feuerball.jpg")));
    EXPECT_EQ(editor->MeLeft->toPlainText(), QStringLiteral("Wirkt 5..17 Punkte"));
    // Filling the pane also creates the named info controls for that side.
    EXPECT_NE(editor->findChild<PictureControl *>(QStringLiteral("ImLeftInfo1")), nullptr);
    EXPECT_NE(editor->findChild<QLabel *>(QStringLiteral("LbLeftInfo2")), nullptr);
    EXPECT_EQ(names(editor->CharacterSkills()), QStringList{QStringLiteral("Feuerball")});
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Feuerball")});
    EXPECT_FALSE(rows(editor->LiLeft).contains(QStringLiteral("Feuerball")));

    // The right pane is its own.
    EXPECT_EQ(editor->RightSkillNumber(), 0);
    // The right pane stays empty, with number 0, until a row is selected in the right list. Then
    // it shows that skill.
    select(editor->LiRight, {QStringLiteral("Feuerball")});
    EXPECT_EQ(editor->RightSkillNumber(), 101);
    EXPECT_NE(editor->findChild<PictureControl *>(QStringLiteral("ImRightInfo1")), nullptr);
}

TEST_F(GuiCharacter, DetailPanesShowOneSelectedSkillAndOpenItsPage)
{
    TCharacter *editor = newEditor();
    // "Gebet" has no picture of its own, so the pane shows the placeholder and a skill number of
    // 0.
    select(editor->LiLeft, {QStringLiteral("Gebet")});
    // No picture of its own: the placeholder, and no page.
    EXPECT_EQ(editor->ImLeft->picturePath(), design(QStringLiteral("skill_empty.jpg")));
    EXPECT_EQ(editor->LeftSkillNumber(), 0);
    // Clicking the picture with number 0 opens nothing on the desktop.
    test::sendClick(editor->ImLeft);
    EXPECT_TRUE(Desktop::records().isEmpty());

    select(editor->LiLeft, {QStringLiteral("Blitz")});
    EXPECT_EQ(editor->LeftSkillNumber(), 104);
    // With number 104, a click asks the desktop to open a page whose name ends with that number,
    // "bvt-skill104.html".
    test::sendClick(editor->ImLeft);
    ASSERT_EQ(Desktop::records().size(), 1);
    EXPECT_TRUE(Desktop::records().first().argument.endsWith(QStringLiteral("bvt-skill104.html")));

    // Two rows selected: the pane stays.
    select(editor->LiLeft, {QStringLiteral("Blitz"), QStringLiteral("Schlag")});
    // A selection of two rows leaves the pane showing the last single selection.
    EXPECT_EQ(editor->LeftSkillNumber(), 104);
    EXPECT_EQ(editor->MeLeft->toPlainText(), QStringLiteral("Wirkt 5..17 Punkte"));
}

// A character without a path asks for a file on its first save. Later saves write to that path
// without asking again.
TEST_F(GuiCharacter, SaveOfANewCharacterGoesThroughSaveAsThenWritesWithoutADialog)
{
    TCharacter *editor = newEditor("Held", "Magier", "Keine");
    // MoveRight is called directly, the same move the add button performs, so the character has
    // skills to write.
    select(editor->LiLeft, {QStringLiteral("Blitz"), QStringLiteral("Schlag")});
    editor->MoveRight();
    // The queued name ends in ".txt". Creating the folder lets the write succeed.
    FileDialogs::queueFileName(file(QStringLiteral("chars/held.txt")));
    QDir().mkpath(file(QStringLiteral("chars")));
    test::sendClick(editor->BtSave);

    ASSERT_EQ(FileDialogs::requests().size(), 1);
    const FileDialogs::Request request = FileDialogs::requests().first();
    EXPECT_EQ(request.kind, FileDialogs::Kind::Save);
    // The filter uses the "description|pattern" form. The dialog proposes the character's name,
    // and it adds "fcd" when no suffix is given.
    EXPECT_EQ(request.filter, QStringLiteral("Charakter (*.fcd)|*.fcd"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("fcd"));
    EXPECT_EQ(request.proposedName, QStringLiteral("Held"));
    const QString path = file(QStringLiteral("chars/held.fcd"));
    // The chosen ".txt" is replaced, so "held.txt" becomes "held.fcd". No file is created under
    // the ".txt" name.
    EXPECT_EQ(editor->FilePath, path);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("chars/held.txt"))));
    // After a save, the path is listed among the main window's open files, and Modified is
    // cleared.
    EXPECT_EQ(main->OpenFiles, QStringList{path});
    EXPECT_FALSE(editor->Modified);
    // Reading the file back gives exactly the editor's current character.
    EXPECT_EQ(stored(path), editor->currentCharacter());
    EXPECT_EQ(editor->JvProgressDialog->text(), text("SavingCharacter"));

    // Editing the name marks the character modified again. The next save reuses the stored path,
    // so no second dialog request appears.
    editor->EdName->setText(QStringLiteral("Held der Zweite"));
    test::sendClick(editor->BtSave);
    EXPECT_EQ(FileDialogs::requests().size(), 1);
    EXPECT_EQ(stored(path).name, QByteArray("Held der Zweite"));
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(GuiCharacter, SaveAsStartsInTheLastCharacterFolderAndTheOpenDialogFollowsItsChoice)
{
    const QString first = QDir::cleanPath(file(QStringLiteral("alt")));
    const QString second = QDir::cleanPath(file(QStringLiteral("neu")));
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    TCharacter *editor = newEditor("Held", "Magier", "Keine");
    // The first save-as starts in the home folder. The queued name has no suffix, so ".fcd" is
    // added.
    FileDialogs::queueFileName(first + QStringLiteral("/held"));
    test::sendClick(editor->BtSaveAs);
    FileDialogs::queueFileName(second + QStringLiteral("/held"));
    test::sendClick(editor->BtSaveAs);
    // Nothing is queued for this open dialog, so it is cancelled. Only its start folder matters
    // here.
    test::sendClick(main->BtLoad); // the main window's open dialog, cancelled

    ASSERT_EQ(FileDialogs::requests().size(), 3);
    EXPECT_EQ(FileDialogs::requests().at(0).startFolder, QDir::homePath());
    EXPECT_EQ(FileDialogs::requests().at(1).kind, FileDialogs::Kind::Save);
    // The remembered folder is the one of the last chosen file. The main window's open dialog
    // shares it, so the open dialog starts where the second save went.
    EXPECT_EQ(FileDialogs::requests().at(1).startFolder, first);
    EXPECT_EQ(FileDialogs::requests().at(2).kind, FileDialogs::Kind::Open);
    EXPECT_EQ(FileDialogs::requests().at(2).startFolder, second);
    EXPECT_TRUE(QFile::exists(second + QStringLiteral("/held.fcd")));
}

TEST_F(GuiCharacter, SavingWithoutANameAsksForOneAndWritesNothing)
{
    TCharacter *editor = newEditor();
    // An empty name and the placeholder text "Charaktername" both count as having no name.
    for (const QString &name : {QString(), QStringLiteral("Charaktername")}) {
        seams::clearRecords();
        editor->EdName->setText(name);
        FileDialogs::queueFileName(file(QStringLiteral("held.fcd")));
        test::sendClick(editor->BtSave);
        test::sendClick(editor->BtSaveAs);
        // Save and save-as each show the choose-name message, so two messages appear. The check
        // comes before any file dialog, so no dialog is requested.
        EXPECT_EQ(boxTexts(Dialogs::Kind::Message), QStringList(2, text("ErrorChooseName"))) << name.toStdString();
        EXPECT_TRUE(FileDialogs::requests().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("held.fcd"))));
    EXPECT_TRUE(editor->FilePath.isEmpty());
}

TEST_F(GuiCharacter, SaveAsOntoAFileAnotherEditorHasOpenIsRefused)
{
    // Another editor holds "zwerg.fcd" open. Its bytes are recorded so that any overwrite would
    // show.
    writeCharacter(QStringLiteral("zwerg.fcd"), "[Char]\n0=Zwerg\n[Info]\n1=1\n[List]\n0=103\n");
    TCharacter *other = openEditor(file(QStringLiteral("zwerg.fcd")));
    const QByteArray before = readPlain(file(QStringLiteral("zwerg.fcd")));
    TCharacter *editor = newEditor();
    // Named otherwise too.
    for (const QString &target : {QStringLiteral("zwerg.fcd"), QStringLiteral("gfx/../zwerg.fcd")}) {
        // Records are cleared on each pass, so each pass counts its own messages. The second
        // target reaches the same file by a detour, so paths are compared after they are resolved.
        seams::clearRecords();
        FileDialogs::queueFileName(file(target));
        test::sendClick(editor->BtSaveAs);
        // Save-as onto a file open in another editor is refused with a message. The file stays as
        // it was, and the new editor gets no path.
        EXPECT_EQ(boxTexts(Dialogs::Kind::Message), QStringList{text("ErrorFileInUse")}) << target.toStdString();
    }
    EXPECT_EQ(readPlain(file(QStringLiteral("zwerg.fcd"))), before);
    EXPECT_TRUE(editor->FilePath.isEmpty());
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("zwerg.fcd"))});
    // Even with unsaved changes, a refused save-as leaves the character modified and writes
    // nothing.
    editor->EdName->setText(QStringLiteral("Held der Zweite"));
    ASSERT_TRUE(editor->Modified);
    FileDialogs::queueFileName(file(QStringLiteral("zwerg.fcd")));
    test::sendClick(editor->BtSaveAs);
    EXPECT_TRUE(editor->Modified);

    // Save-as onto the editor's own path is allowed.
    seams::clearRecords();
    // An editor may save-as onto the very file it holds. This raises no question and no message,
    // and it does not add a second entry to the open files.
    other->EdName->setText(QStringLiteral("Zwerg der Erste"));
    FileDialogs::queueFileName(file(QStringLiteral("zwerg.fcd")));
    test::sendClick(other->BtSaveAs);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(stored(file(QStringLiteral("zwerg.fcd"))).name, QByteArray("Zwerg der Erste"));
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("zwerg.fcd"))});
}

// Save-as onto an existing file asks first. It then swaps the editor's open-files entry for the
// new path and keeps sections the character format does not use.
TEST_F(GuiCharacter, SaveAsMovesTheEditorsEntryInOpenFilesAndKeepsForeignSections)
{
    writeCharacter(QStringLiteral("alt.fcd"), "[Char]\n0=Alt\n[Info]\n1=0\n");
    // This target file carries an extra "[Notiz]" section next to the character's own sections.
    folder.writeData(QStringLiteral("fremd.fcd"), "[Notiz]\nText=bleibt\n[Char]\n0=Fremd\n[Info]\n1=0\n");
    TCharacter *editor = openEditor(file(QStringLiteral("alt.fcd")));
    FileDialogs::queueFileName(file(QStringLiteral("fremd.fcd")));
    // Replacing another file is asked first.
    Dialogs::queueQuestionAnswer(Dialogs::Answer::Yes);
    test::sendClick(editor->BtSaveAs);
    // Exactly one yes/no question is raised, for replacing the other file.
    EXPECT_EQ(boxTexts(Dialogs::Kind::YesNo).size(), 1);
    // The old path's entry is replaced, not appended to, so only the new path stays listed.
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("fremd.fcd")));
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("fremd.fcd"))});
    EXPECT_EQ(stored(file(QStringLiteral("fremd.fcd"))).name, QByteArray("Alt"));
    IniModel model;
    // The saved bytes are loaded into an IniModel to check that the foreign section survived the
    // overwrite.
    loadScrambledBytes(model, readPlain(file(QStringLiteral("fremd.fcd"))));
    EXPECT_EQ(model.readString("Notiz", "Text", ""), QByteArray("bleibt"));
}

TEST_F(GuiCharacter, StoredFiltersArePassedAtLoadAndAStoredClassResetsTheStoredAttribute)
{
    // The "[Sort]" keys 0 to 7 hold the eight filter texts: the left side's class, type, attribute
    // and unit, then the right side's, as in the filters array checked earlier.
    writeCharacter(QStringLiteral("magier.fcd"), "[Char]\n0=Merlin\n1=Magier\n2=Paladin\n"
                                                 "[Sort]\n0=Magier\n1=Typfilter\n2=Feuermagie\n3=Kapitelfilter\n"
                                                 "4=Klassenfilter\n5=Standard\n6=Heilgebete\n7=Kapitelfilter\n"
                                                 "[Info]\n0=1\n1=3\n[List]\n0=102\n1=106\n2=103\n");
    // Loading applies the stored filters through the same passes that user choices run.
    TCharacter *editor = openEditor(file(QStringLiteral("magier.fcd")));
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Merlin"));
    // A class the catalogue lacks is shown as stored.
    EXPECT_EQ(editor->CbClass2->currentText(), QStringLiteral("Paladin"));
    // The character's skills are listed by name in order, whatever the order of the stored
    // entries.
    EXPECT_EQ(names(editor->CharacterSkills()),
              (QStringList{QStringLiteral("Gebet"), QStringLiteral("Heilung"), QStringLiteral("Schlag")}));
    // Left: the class filter refilled and reset the attribute box before its pass.
    EXPECT_EQ(editor->CoClassLeft->currentText(), QStringLiteral("Magier"));
    // The stored "Feuermagie" is lost, because the class refill reset the attribute box before the
    // left pass ran.
    EXPECT_EQ(editor->CoAttributeLeft->currentText(), QStringLiteral("Attributfilter"));
    EXPECT_EQ(rows(editor->LiLeft),
              (QStringList{QStringLiteral("Blitz"), QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    // Right: no class, so the stored attribute filters together with the type.
    EXPECT_EQ(editor->CoAttributeRight->currentText(), QStringLiteral("Heilgebete"));
    // With type "Standard" and attribute "Heilgebete", only "Gebet" of the three character skills
    // remains on the right.
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Gebet")});
    EXPECT_EQ(editor->LbStatusRight->text(), QStringLiteral("1 / 7"));
    // The passes run while loading do not mark the character modified. It keeps the path it was
    // loaded from.
    EXPECT_FALSE(editor->Modified);
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("magier.fcd")));
    // The progress window last showed the loading text and is hidden again.
    EXPECT_EQ(editor->JvProgressDialog->text(), text("LoadingCharacter"));
    EXPECT_TRUE(editor->JvProgressDialog->isHidden());
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(GuiCharacter, AFileWithoutFiltersRunsNoPass)
{
    writeCharacter(QStringLiteral("frei.fcd"), "[Char]\n0=Frei\n[Info]\n1=1\n[List]\n0=101\n");
    // This file stores no filter texts, so loading runs no filter pass.
    TCharacter *editor = openEditor(file(QStringLiteral("frei.fcd")));
    // A pass would have refilled the attribute boxes with every attribute.
    EXPECT_EQ(entriesOf(editor->CoAttributeLeft), QStringList{QStringLiteral("Attributfilter")});
    // The right list shows the single stored skill. The left shows the other 6 of 7.
    EXPECT_EQ(entriesOf(editor->CoAttributeRight), QStringList{QStringLiteral("Attributfilter")});
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Feuerball")});
    EXPECT_EQ(rows(editor->LiLeft).size(), 6);
    // No class is stored, so the first class box shows its "1. Klasse" placeholder.
    EXPECT_EQ(editor->CbClass1->currentText(), QStringLiteral("1. Klasse"));
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("6 / 7"));
}

// Filters on both sides, skills moved under filters, save-as, close and reopen must give back the
// same character and the same lists.
TEST_F(GuiCharacter, SaveCloseAndReopenKeepsEverything)
{
    TCharacter *editor = newEditor("Zwerg", "Krieger", "Keine");
    // "axtwurf" is moved while the left side filters by elite type and "Stärke". The filters are
    // then cleared to move "Schlag" and "Gebet".
    choose(editor->CoTypeLeft, QStringLiteral("Elite-Fertigkeit"));
    choose(editor->CoAttributeLeft, QString::fromUtf8("Stärke"));
    select(editor->LiLeft, {QStringLiteral("axtwurf")});
    editor->MoveRight();
    choose(editor->CoTypeLeft, QStringLiteral("Typfilter"));
    choose(editor->CoAttributeLeft, QStringLiteral("Attributfilter"));
    select(editor->LiLeft, {QStringLiteral("Schlag"), QStringLiteral("Gebet")});
    editor->MoveRight();
    // With the right unit filter set, the right side shows only "Gebet" and "Schlag", while
    // "axtwurf" stays in the character.
    choose(editor->CoUnitRight, QStringLiteral("Kapitel Eins"));
    choose(editor->CoTypeLeft, QStringLiteral("Standard"));
    choose(editor->CoAttributeLeft, QString::fromUtf8("Stärke"));
    // The character and both row lists are taken after the last filter change, because each choice
    // is part of the state that must survive.
    const CharacterData saved = editor->currentCharacter();
    const QStringList leftRows = rows(editor->LiLeft);
    const QStringList rightRows = rows(editor->LiRight);
    ASSERT_EQ(rightRows, (QStringList{QStringLiteral("Gebet"), QStringLiteral("Schlag")}));

    // The name is given without a suffix, so the file becomes "zwerg.fcd".
    FileDialogs::queueFileName(file(QStringLiteral("zwerg")));
    test::sendClick(editor->BtSaveAs);
    const QString path = file(QStringLiteral("zwerg.fcd"));
    ASSERT_EQ(editor->FilePath, path);
    // After a successful save, the editor is unmodified and closes without a question. Its path
    // leaves the open files and the editor count drops to 0.
    test::sendClick(editor->ImClose);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_TRUE(editor->isHidden());
    EXPECT_TRUE(main->OpenFiles.isEmpty());
    EXPECT_EQ(main->EditorCount, 0);

    TCharacter *again = openEditor(path);
    // The reopened editor matches the saved one, filters included, and is unmodified.
    EXPECT_EQ(again->currentCharacter(), saved);
    EXPECT_EQ(rows(again->LiLeft), leftRows);
    EXPECT_EQ(rows(again->LiRight), rightRows);
    EXPECT_EQ(names(again->CharacterSkills()),
              (QStringList{QStringLiteral("axtwurf"), QStringLiteral("Gebet"), QStringLiteral("Schlag")}));
    EXPECT_FALSE(again->Modified);
}

TEST_F(GuiCharacter, CloseQueryAnswers)
{
    // Each case gives the answer to the close question, whether the editor is new or loaded from a
    // file, whether the write fails, and whether the editor is expected to close and the file to
    // be written.
    const struct {
        const char *what;
        Dialogs::Answer answer;
        bool newCharacter; // else opened from a file
        bool failWrite;
        bool closes;
        bool written;
    } cases[] = {
        {"cancel", Dialogs::Answer::Cancel, false, false, false, false},
        {"no", Dialogs::Answer::No, false, false, true, false},
        {"yes", Dialogs::Answer::Yes, false, false, true, true},
        {"yes, the save dialog cancelled", Dialogs::Answer::Yes, true, false, false, false},
        {"yes, the file not writable", Dialogs::Answer::Yes, false, true, false, false},
    };
    // SCOPED_TRACE names the case in any failure. Records are cleared so each case sees only its
    // own boxes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        seams::clearRecords();
        // The file is written anew for each case, so a write by an earlier "yes" cannot leak into
        // the next case.
        writeCharacter(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n1=0\n");
        const QByteArray before = readPlain(file(QStringLiteral("held.fcd")));
        // The new-character case has no path. On "yes" it goes to the save dialog, which has no
        // queued name and so is cancelled.
        TCharacter *editor = c.newCharacter ? newEditor() : openEditor(file(QStringLiteral("held.fcd")));
        const QStringList openFiles = main->OpenFiles;
        // Moving "Blitz" marks the character modified, so closing must ask.
        select(editor->LiLeft, {QStringLiteral("Blitz")});
        editor->MoveRight();
        Dialogs::queueQuestionAnswer(c.answer);
        // The next single write fails, so the "yes" case has to keep its editor open.
        if (c.failWrite)
            bvt::testing::failNextWrites(1);
        test::sendClick(editor->ImClose);

        // The question is always the first box, even when an error box follows it.
        ASSERT_FALSE(Dialogs::shown().isEmpty());
        const Dialogs::Box question = Dialogs::shown().first();
        EXPECT_EQ(question.kind, Dialogs::Kind::Question);
        EXPECT_EQ(question.text, QStringLiteral("Charakter vor dem Beenden speichern?"));
        EXPECT_EQ(question.caption, QStringLiteral("Sicherheitsabfrage"));
        EXPECT_EQ(editor->isHidden(), c.closes);
        EXPECT_EQ(main->EditorCount, c.closes ? 0 : 1);
        // Closing removes the editor's path from the open files. An editor that stays open keeps
        // the list it had.
        EXPECT_EQ(main->OpenFiles, c.closes ? QStringList() : openFiles);
        // A file counts as written exactly when its bytes changed. Written content must hold the
        // moved skill.
        EXPECT_EQ(readPlain(file(QStringLiteral("held.fcd"))) != before, c.written);
        if (c.written) {
            EXPECT_EQ(names(stored(file(QStringLiteral("held.fcd"))).skills), QStringList{QStringLiteral("Blitz")});
        }
        // Only the failed write reports an error box, and then the editor stays open.
        EXPECT_EQ(boxTexts(Dialogs::Kind::Error).size(), c.failWrite ? 1 : 0);
        // The character stays modified in every case that did not write.
        EXPECT_EQ(editor->Modified, !c.written);
        // The write failure is reset and each editor is deleted, so no state carries into the next
        // case. An editor that stayed open would otherwise keep its open-files entry.
        bvt::testing::failNextWrites(0);
        delete editor;
        main->OpenFiles.clear();
    }
}

TEST_F(GuiCharacter, UnmodifiedEditorClosesWithoutAQuestion)
{
    writeCharacter(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n1=0\n");
    TCharacter *editor = openEditor(file(QStringLiteral("held.fcd")));
    // A path from elsewhere is added to show that closing removes only the editor's own path.
    main->OpenFiles.append(file(QStringLiteral("anderer.fcd")));
    test::sendClick(editor->ImClose);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_TRUE(editor->isHidden());
    // An unmodified editor closes without asking. The unrelated entry stays listed.
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("anderer.fcd"))});
    EXPECT_EQ(main->EditorCount, 0);
}

// A failed write leaves the old file's bytes, the editor's path, its open-files entry and its
// modified flag as they were. The failure is reported once, and the editor can save again
// afterwards.
TEST_F(GuiCharacter, AFailedSaveKeepsTheOldFileAndTheEditorsState)
{
    writeCharacter(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n1=1\n[List]\n0=101\n");
    const QByteArray before = readPlain(file(QStringLiteral("held.fcd")));
    TCharacter *editor = openEditor(file(QStringLiteral("held.fcd")));
    editor->EdName->setText(QStringLiteral("Neuer Name"));
    ASSERT_TRUE(editor->Modified);

    // Save onto its own file.
    bvt::testing::failNextWrites(1);
    // Saving onto its own file fails. The file's bytes must equal those recorded before.
    test::sendClick(editor->BtSave);
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error).size(), 1);
    EXPECT_EQ(readPlain(file(QStringLiteral("held.fcd"))), before);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("held.fcd")));
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("held.fcd"))});
    // The progress window is hidden again even though the save failed.
    EXPECT_TRUE(editor->JvProgressDialog->isHidden());

    // Save-as onto a new file: nothing is left behind and the editor keeps its old file.
    seams::clearRecords();
    // Save-as onto a new file fails without creating it, and without moving the editor or its
    // open-files entry to the new path.
    bvt::testing::failNextWrites(1);
    FileDialogs::queueFileName(file(QStringLiteral("neu.fcd")));
    test::sendClick(editor->BtSaveAs);
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error).size(), 1);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("neu.fcd"))));
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("held.fcd")));
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("held.fcd"))});
    EXPECT_TRUE(editor->Modified);

    // The editor still works: the next save writes.
    test::sendClick(editor->BtSave);
    // The one failed write has been used up, so this save succeeds and clears Modified.
    EXPECT_EQ(stored(file(QStringLiteral("held.fcd"))).name, QByteArray("Neuer Name"));
    EXPECT_FALSE(editor->Modified);
}

TEST_F(GuiCharacter, SkillsTheCatalogueLacksAreShownMovedAndFilteredWithoutStopping)
{
    // Name form with an unknown name, and a number form entry whose number the catalogue lacks.
    writeCharacter(QStringLiteral("alt.fcd"), "[Char]\n0=Alt\n[Info]\n0=1\n[List]\n0=Feuerball\n1=Urzeitzauber\n");
    // Both entries appear on the right, the unknown one included, and loading raises no message.
    // The status still divides by the catalogue's 7.
    TCharacter *editor = openEditor(file(QStringLiteral("alt.fcd")));
    EXPECT_EQ(rows(editor->LiRight), (QStringList{QStringLiteral("Feuerball"), QStringLiteral("Urzeitzauber")}));
    EXPECT_EQ(editor->LbStatusRight->text(), QStringLiteral("2 / 7"));

    // Its row leaves the pane as it was.
    select(editor->LiRight, {QStringLiteral("Feuerball")});
    // Selecting the unknown skill leaves the pane showing "Feuerball" with number 101, since the
    // unknown skill has no details to show.
    select(editor->LiRight, {QStringLiteral("Urzeitzauber")});
    EXPECT_EQ(editor->RightSkillNumber(), 101);
    EXPECT_EQ(editor->MeRight->toPlainText(), QStringLiteral("Wirkt 5..17 Punkte"));

    // A filtered side hides it; the character keeps it.
    choose(editor->CoClassRight, QStringLiteral("Magier"));
    // The class filter hides the unknown skill on the right, yet the character still holds both
    // skills.
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Feuerball")});
    EXPECT_EQ(editor->CharacterSkills().size(), 2);
    choose(editor->CoClassRight, QStringLiteral("Klassenfilter"));

    // Moved out and back again.
    select(editor->LiRight, {QStringLiteral("Urzeitzauber")});
    // MoveLeft lists the unknown skill on the left even though the catalogue lacks it.
    editor->MoveLeft();
    EXPECT_TRUE(rows(editor->LiLeft).contains(QStringLiteral("Urzeitzauber")));
    EXPECT_EQ(names(editor->CharacterSkills()), QStringList{QStringLiteral("Feuerball")});
    choose(editor->CoTypeLeft, QStringLiteral("Standard"));
    // The type filter "Standard" hides it on the left too. Clearing the filter shows it again.
    EXPECT_FALSE(rows(editor->LiLeft).contains(QStringLiteral("Urzeitzauber")));
    choose(editor->CoTypeLeft, QStringLiteral("Typfilter"));
    select(editor->LiLeft, {QStringLiteral("Urzeitzauber")});
    // Return moves it back to the right. No dialog is raised at any step.
    sendKey(editor->LiLeft, Qt::Key_Return);
    EXPECT_EQ(rows(editor->LiRight), (QStringList{QStringLiteral("Feuerball"), QStringLiteral("Urzeitzauber")}));
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(GuiCharacter, ClassBoxesKeepClassNamesOrFallBackToThePlaceholder)
{
    // A class given by the program is taken as it is, even though the list lacks it, and does not
    // mark the character modified.
    TCharacter *editor = newEditor("Held", "Magier", "Paladin");
    // Set by the program: no check.
    EXPECT_EQ(editor->CbClass2->currentText(), QStringLiteral("Paladin"));
    ASSERT_FALSE(editor->Modified);

    // Typing "x" matches no entry, so the box falls back to the "1. Klasse" placeholder. The edit
    // marks the character modified.
    editor->CbClass1->lineEdit()->selectAll();
    typeInto(editor->CbClass1->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(editor->CbClass1->currentText(), QStringLiteral("1. Klasse"));
    EXPECT_TRUE(editor->Modified);

    // Typing completes to the first entry it begins.
    editor->CbClass1->lineEdit()->selectAll();
    // "kr" completes to "Krieger", so the completion matches the start of an entry and ignores
    // case.
    typeInto(editor->CbClass1->lineEdit(), QStringLiteral("kr"));
    EXPECT_EQ(editor->CbClass1->currentText(), QStringLiteral("Krieger"));

    // Picking an entry.
    editor->CbClass2->setCurrentIndex(3);
    // setCurrentIndex alone does not emit textActivated, so the pick is completed by emitting it.
    // Index 3 of this box is "Keine".
    Q_EMIT editor->CbClass2->textActivated(editor->CbClass2->itemText(3));
    EXPECT_EQ(editor->CbClass2->currentText(), QStringLiteral("Keine"));
}

TEST_F(GuiCharacter, AFileGivenWithAnotherExtensionIsKeptOpenUnderItsCharacterPath)
{
    writeCharacter(QStringLiteral("held.txt"), "[Char]\n0=Held\n[Info]\n1=0\n");
    TCharacter *editor = openEditor(file(QStringLiteral("held.txt")));
    // The file is read from ".txt", but the editor and the open files list it under the ".fcd"
    // path. Closing removes that same path.
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("held.fcd")));
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("held.fcd"))});
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Held"));
    test::sendClick(editor->ImClose);
    EXPECT_TRUE(main->OpenFiles.isEmpty());
}

// A read failure throws FileError out of OpenCharacter, hides the editor and undoes its open-files
// entry and its count.
TEST_F(GuiCharacter, AFileThatCannotBeReadClosesTheEditorAgain)
{
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("kaputt.fcd"))));
    // The path is listed first, so the test can show that the failure removes it.
    main->OpenFiles.append(file(QStringLiteral("kaputt.fcd")));
    auto *editor = new TCharacter();
    // QPointer becomes null if the editor deletes itself. Deleting a null pointer does nothing, so
    // this cleanup is harmless either way.
    const QPointer<TCharacter> watch(editor);
    EXPECT_THROW(editor->OpenCharacter(file(QStringLiteral("kaputt.fcd"))), FileError);
    EXPECT_TRUE(editor->isHidden());
    EXPECT_TRUE(main->OpenFiles.isEmpty());
    EXPECT_EQ(main->EditorCount, 0);
    delete watch.data();
}

TEST_F(GuiCharacter, TheDesignSwitchWaitsUntilEditorsAndDialogsAreClosed)
{
    // The switch ends the program at once: it must not take unsaved work with it.
    TCharacter *editor = newEditor();
    // The unsaved name must survive the refused switch.
    editor->EdName->setText(QStringLiteral("Held der Zweite"));
    ASSERT_TRUE(editor->Modified);
    TNames *dialog = TNames::open();
    // A new design name is entered, so a successful switch would store it.
    main->CbSkin->setEditText(QStringLiteral("nacht"));
    // The dialog is closed first, then the editor. After each close, the switch is tried again
    // while the other window is still open. Modified is cleared before the editor closes so that
    // no close question appears.
    const QList<std::function<void()>> closing = {[dialog] { dialog->close(); },
                                                  [editor] {
                                                      editor->Modified = false;
                                                      editor->close();
                                                  }};
    for (const auto &close : closing) {
        seams::clearRecords();
        test::sendClick(main->BtSkin);
        // While anything is open, the switch shows ErrorCloseChars, starts no desktop action and
        // keeps the stored design.
        EXPECT_EQ(boxTexts(Dialogs::Kind::Message), QStringList{text("ErrorCloseChars")});
        EXPECT_TRUE(Desktop::records().isEmpty());
        EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", "standard"), QByteArray("standard"));
        close();
    }
    // The refused switch left the editor's text alone.
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Held der Zweite"));
    // With none left open, the switch goes ahead.
    seams::clearRecords();
    test::sendClick(main->BtSkin);
    // With nothing open, the new design is stored. The desktop records a program start followed by
    // a program end.
    EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", ""), QByteArray("nacht"));
    EXPECT_EQ(test::desktopActions(),
              (QList<Desktop::Action>{Desktop::Action::StartProgram, Desktop::Action::EndProgram}));
}

TEST_F(GuiCharacter, TheProgramsWindowHooksOpenEditorsAndDialogs)
{
    ProgramWindows windows;
    // An opener is installed so the main window's commands create real windows. It is removed at
    // the end so later tests see none.
    TMain::setWindowOpener(&windows);
    writeCharacter(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n1=1\n[List]\n0=104\n");

    // The main window's load command.
    FileDialogs::queueFileName(file(QStringLiteral("held.fcd")));
    test::sendClick(main->BtLoad);
    // The editor was opened by the main window, not by the fixture, so it is found among the
    // top-level widgets.
    TCharacter *editor = findEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("held.fcd")));
    // The stored number 104 shows as "Blitz".
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Blitz")});
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("held.fcd"))});
    EXPECT_EQ(main->EditorCount, 1);

    // Closing deletes the window once the event loop runs again.
    const QPointer<TCharacter> watch(editor);
    test::sendClick(editor->ImClose);
    // Posted deferred deletes are flushed, which destroys the closed editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(main->OpenFiles.isEmpty());
    EXPECT_EQ(main->EditorCount, 0);

    // The main window's create command opens a dialog.
    test::sendClick(main->BtCreate);
    // The loop keeps the last TNames it finds among the top-level widgets.
    TNames *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *names = qobject_cast<TNames *>(w))
            dialog = names;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The open dialog counts toward EditorCount, which was 0 before it opened.
    EXPECT_EQ(main->EditorCount, 1);
    TMain::setWindowOpener(nullptr);
}

TEST_F(GuiCharacter, TheSwitchOwnClassesOnlyFollowsTheClassBoxes)
{
    // The own-classes switch is unchecked at first, and the left shows all 7 skills.
    TCharacter *editor = newEditor("Held", "Magier", "Keine");
    EXPECT_FALSE(editor->ChOwnClasses->isChecked());
    EXPECT_EQ(editor->ChOwnClasses->text(), QStringLiteral("Nur eigene Klassen"));
    EXPECT_EQ(rows(editor->LiLeft).size(), 7);
    // Checking it limits the left list to the classes in the class boxes, here "Magier" and
    // "Keine", so three skills remain.
    editor->ChOwnClasses->setChecked(true);
    EXPECT_EQ(rows(editor->LiLeft),
              (QStringList{QStringLiteral("Blitz"), QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    // The switch is no part of the character.
    EXPECT_FALSE(editor->Modified);
    // Unchecking restores all 7. The character is unmodified, so close raises no question.
    editor->ChOwnClasses->setChecked(false);
    EXPECT_EQ(rows(editor->LiLeft).size(), 7);
    editor->close();
}
