// The character editor's comforts: the title area, undo and redo of moves, copying the character
// as a share code or as forum text, the character of a code, the last characters opened, and the
// keys of the new-character dialog.
#include "EditorFixture.h"

#include "browsing/gui/NoMatchesNote.h"
#include "characters/core/ForumText.h"
#include "characters/core/ShareCode.h"
#include "data/Folders.h"
#include "app/core/RecentFiles.h"
#include "platform/core/FileIdentity.h"
#include "platform/gui/CutTextTips.h"
#include "platform/gui/FileDialogs.h"
#include "app/gui/ProgramWindows.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScopeGuard>

using namespace bvt;
using bvt::test::CharacterWindowTest;
using bvt::test::choose;
using bvt::test::names;

namespace {

// Triggers the action bound to the key directly instead of delivering a key event. The ASSERT
// inside this void helper ends only the helper, not the test.
void press(QWidget *window, QKeyCombination key)
{
    QAction *action = test::actionForKey(window, QKeySequence(key));
    ASSERT_NE(action, nullptr) << QKeySequence(key).toString().toStdString();
    action->trigger();
}

class EditorComforts : public CharacterWindowTest {
protected:
    // Selects the named rows on the left, and Return moves them onto the character on the right.
    void moveRight(TCharacter *editor, const QStringList &skills)
    {
        select(editor->LiLeft, skills);
        sendKey(editor->LiLeft, Qt::Key_Return);
    }
};

} // namespace

TEST_F(EditorComforts, TheTitleAreaShowsTheFileNameAndAMarkWhileUnsaved)
{
    TCharacter *editor = newEditor();
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Neuer Charakter"));
    // The title label has a fixed place and size in the window.
    EXPECT_EQ(editor->LbTitle->geometry(), QRect(322, 12, 214, 22));
    moveRight(editor, {QStringLiteral("Blitz")});
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Neuer Charakter *"));

    // The queued name ends in .txt, and saving stores it as Sturmheld.fcd.
    FileDialogs::queueFileName(file(QStringLiteral("Sturmheld.txt")));
    press(editor, Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("Sturmheld.fcd")));
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Sturmheld.fcd"));
    EXPECT_EQ(editor->LbTitle->toolTip(), file(QStringLiteral("Sturmheld.fcd")));

    editor->EdName->setText(QStringLiteral("Sturm"));
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Sturmheld.fcd *"));
    press(editor, Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(readCharacterFile(editor->FilePath).data.name, "Sturm");
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Sturmheld.fcd"));
    // Exactly one dialog was asked for, the one from Save As.
    EXPECT_EQ(FileDialogs::requests().size(), 1) << "Ctrl+S saves to the known file";
}

TEST_F(EditorComforts, MovesUndoAndRedoBackToTheLastSave)
{
    writeCharacter(QStringLiteral("held.fcd"), "[Char]\r\n0=Held\r\n[Info]\r\n0=1\r\n");
    TCharacter *editor = openEditor(file(QStringLiteral("held.fcd")));
    moveRight(editor, {QStringLiteral("Blitz"), QStringLiteral("Gebet")});
    select(editor->LiRight, {QStringLiteral("Blitz")});
    sendKey(editor->LiRight, Qt::Key_Return);
    // A second Return with nothing selected adds no undo step, so two undos below reach the start.
    sendKey(editor->LiRight, Qt::Key_Return); // nothing selected: nothing to undo
    EXPECT_EQ(names(editor->CharacterSkills()), QStringList{QStringLiteral("Gebet")});

    press(editor, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(names(editor->CharacterSkills()), (QStringList{QStringLiteral("Blitz"), QStringLiteral("Gebet")}));
    EXPECT_EQ(rows(editor->LiRight), (QStringList{QStringLiteral("Blitz"), QStringLiteral("Gebet")}));
    EXPECT_FALSE(rows(editor->LiLeft).contains(QStringLiteral("Blitz")));
    // 7 skills in all: the 2 on the character are hidden on the left, so the left shows 5.
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("5 / 7"));
    press(editor, Qt::CTRL | Qt::Key_Z);
    EXPECT_TRUE(editor->CharacterSkills().isEmpty());
    EXPECT_EQ(rows(editor->LiLeft).size(), 7);
    EXPECT_FALSE(editor->canUndo());
    press(editor, Qt::CTRL | Qt::Key_Z); // nothing left: no change
    EXPECT_TRUE(editor->CharacterSkills().isEmpty());

    press(editor, Qt::CTRL | Qt::Key_Y);
    // Ctrl+Y and Ctrl+Shift+Z both redo, so two redos restore the state before the undos: only
    // Gebet.
    press(editor, Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_EQ(names(editor->CharacterSkills()), QStringList{QStringLiteral("Gebet")});
    EXPECT_FALSE(editor->canRedo());

    // The undo keeps to the sides' filters and ends at the last save.
    press(editor, Qt::CTRL | Qt::Key_Z);
    choose(editor->CoTypeRight, QStringLiteral("Standard"));
    // Saving clears both the undo and the redo history, even right after a filter change.
    press(editor, Qt::CTRL | Qt::Key_S);
    EXPECT_FALSE(editor->canUndo());
    EXPECT_FALSE(editor->canRedo());
    std::unique_ptr<QMenu> menu(editor->createContextMenu());
    QStringList enabled;
    for (QAction *action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled << action->text();
    // Undo and redo are disabled after the save, so they are missing from the list of enabled
    // entries.
    EXPECT_EQ(enabled,
              (QStringList{QStringLiteral("Speichern"), QStringLiteral("Speichern unter ..."),
                           QStringLiteral("Als Charakter-Code kopieren"), QStringLiteral("Als Link kopieren"),
                           QString::fromUtf8("Als Text für Foren kopieren"), QStringLiteral("Als BBCode kopieren"),
                           QStringLiteral("Als Markdown kopieren"), QStringLiteral("Als Bild speichern ...")}));
}

TEST_F(EditorComforts, TheCharacterGoesToTheClipboardAsCodeLinkOrForumText)
{
    TCharacter *editor = newEditor("Sturm", "Magier", "Krieger");
    moveRight(editor, {QStringLiteral("Blitz"), QStringLiteral("Schlag")});
    // Changes a filter of the left side, so the copied code must carry the filters too and still
    // equal currentCharacter().
    choose(editor->CoClassLeft, QStringLiteral("Magier"));

    press(editor, Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    const ShareCodeResult read = readShareCode(QGuiApplication::clipboard()->text());
    ASSERT_TRUE(read.character) << read.error.toStdString();
    // The clipboard text reads back into a character equal to the editor's current one.
    EXPECT_EQ(*read.character, editor->currentCharacter());
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Charakter-Code kopiert"));

    // Ctrl+Shift+L: the link to the service's page, whose fragment is the same code.
    const QString code = QGuiApplication::clipboard()->text();
    press(editor, Qt::CTRL | Qt::SHIFT | Qt::Key_L);
    // The link is the tools URL, then "code/#", then the same code copied just before.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), GetToolsUrl() + QStringLiteral("code/#") + code);
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Link kopiert"));

    std::unique_ptr<QMenu> menu(editor->createContextMenu());
    for (QAction *action : menu->actions())
        if (action->text() == QString::fromUtf8("Als Text für Foren kopieren"))
            action->trigger();
    // Pending events run before the clipboard is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), characterForumText(editor->currentCharacter()));
    // The first line is the name, an en dash, then both classes separated by " / ".
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QString::fromUtf8("Sturm – Magier / Krieger\n")));
}

TEST_F(EditorComforts, TheCharacterOfACodeOpensUnsavedAndIsSavedLikeANewOne)
{
    CharacterData shared;
    shared.name = "Fremder";
    shared.class1 = "Krieger";
    shared.class2 = "Keine";
    shared.filters = {"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter",
                      "Magier",        "Typfilter", "Attributfilter", "Kapitelfilter"};
    shared.skills = {"Blitz", "Schlag", "Unbekannt"};
    // The code is made and read back first, so the editor receives a character that has made the
    // full round trip.
    TCharacter *editor = TCharacter::createFromCode(*readShareCode(makeShareCode(shared)).character);
    EXPECT_TRUE(editor->FilePath.isEmpty());
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("Neuer Charakter *"));
    // The unknown skill "Unbekannt" is kept in the data even though the list does not show it.
    EXPECT_EQ(editor->currentCharacter(), shared);
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Blitz")}) << "the right side is filtered by class";
    EXPECT_EQ(main->EditorCount, 1);

    FileDialogs::queueFileName(file(QStringLiteral("fremder.fcd")));
    press(editor, Qt::CTRL | Qt::Key_S);
    ASSERT_EQ(FileDialogs::requests().size(), 1);
    // The editor has no file yet, so Ctrl+S opens a Save dialog.
    EXPECT_EQ(FileDialogs::requests().at(0).kind, FileDialogs::Kind::Save);
    EXPECT_EQ(readCharacterFile(file(QStringLiteral("fremder.fcd"))).data.name, "Fremder");
    EXPECT_FALSE(editor->Modified);
}

TEST_F(EditorComforts, OpeningAndSavingUnderANameRecordTheLastCharacters)
{
    writeCharacter(QStringLiteral("alt.fcd"), "[Char]\r\n0=Alt\r\n[Info]\r\n0=1\r\n");
    TCharacter *editor = openEditor(file(QStringLiteral("alt.fcd")));
    // Opening records the file by its fileIdentity, not by its path.
    EXPECT_EQ(readRecentFiles(), QStringList{fileIdentity(file(QStringLiteral("alt.fcd")))});
    FileDialogs::queueFileName(file(QStringLiteral("neu.fcd")));
    editor->BtSaveAsClick();
    // After Save As, the newer file comes first and the opened one follows. The lists are joined
    // with '|' so a failure shows both in full.
    EXPECT_EQ(readRecentFiles().join(u'|').toStdString(), QStringList({fileIdentity(file(QStringLiteral("neu.fcd"))),
                                                                       fileIdentity(file(QStringLiteral("alt.fcd")))})
                                                              .join(u'|')
                                                              .toStdString());
    EXPECT_EQ(test::shownBoxTexts(), QStringList());
}

TEST_F(EditorComforts, TheNewCharacterDialogCreatesWithEnterAndClosesWithEscape)
{
    // The dialog is shown unparented. Return creates the editor, which is found among the visible
    // top-level windows.
    auto *dialog = new TNames();
    dialog->show();
    dialog->EdName->setText(QStringLiteral("Tastenheld"));
    choose(dialog->CbClass1, QStringLiteral("Magier"));
    choose(dialog->CbClass2, QStringLiteral("Krieger"));
    press(dialog, Qt::Key_Return);
    TCharacter *editor = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TCharacter *>(w); e && e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Tastenheld"));

    // A QPointer becomes null if Escape deletes the dialog, so the check holds whether it was
    // hidden or deleted.
    QPointer<TNames> second = new TNames();
    second->show();
    press(second, Qt::Key_Escape);
    EXPECT_FALSE(second && second->isVisible());
    // EditorCount is still 1 because Escape created no editor.
    EXPECT_EQ(main->EditorCount, 1) << "the editor stays, both dialogs are gone";
}

TEST_F(EditorComforts, AListEntryWhoseTextIsCutShowsItAsATooltip)
{
    TCharacter *editor = newEditor();
    ASSERT_NE(editor->LiRight->findChild<CutTextTips *>(), nullptr);
    CutTextTips *tips = editor->LiLeft->findChild<CutTextTips *>();
    ASSERT_NE(tips, nullptr);
    // Row 3 of the left list is Feuerball, as the ASSERT checks.
    const QModelIndex feuerball = editor->LiLeft->model()->index(3, 0);
    ASSERT_EQ(feuerball.data().toString(), QStringLiteral("Feuerball"));
    EXPECT_EQ(tips->tipFor(feuerball), QString());
    // At 40 px the text no longer fits, so the tip shows the full text.
    editor->LiLeft->resize(40, editor->LiLeft->height());
    EXPECT_EQ(tips->tipFor(feuerball), QStringLiteral("Feuerball"));
}

// The keys as a keyboard delivers them to the active window: through its shortcuts first, then to
// the focus widget.
TEST_F(EditorComforts, SearchMovesUndoCopyAndSaveWorkFromTheKeyboardAlone)
{
    writeCharacter(QStringLiteral("held.fcd"), "[Char]\r\n0=Held\r\n1=Magier\r\n2=M\xF6nch\r\n[Info]\r\n0=1\r\n");
    TCharacter *editor = openEditor(file(QStringLiteral("held.fcd")));
    ProgramWindows windows;
    // The window opener is needed by Ctrl+Shift+V below. The scope guard clears it even when an
    // ASSERT ends the test early.
    TMain::setWindowOpener(&windows);
    const auto noOpener = qScopeGuard([] { TMain::setWindowOpener(nullptr); });
    ASSERT_TRUE(test::activate(editor));
    const auto focus = [] { return QApplication::focusWidget(); };

    // Ctrl+F to the left search; typing narrows the list, letter case ignored.
    test::pressKey(Qt::CTRL | Qt::Key_F);
    ASSERT_EQ(focus(), editor->EdSearchLeft);
    test::typeKeys(QStringLiteral("ER"));
    // "ER" matches Eisspeer and Feuerball when case is ignored, 2 of the 7 skills.
    EXPECT_EQ(rows(editor->LiLeft), (QStringList{QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    EXPECT_EQ(editor->LbStatusLeft->text(), QStringLiteral("2 / 7"));

    // Tab to the list, both rows picked with the arrow keys, Enter moves them.
    test::pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(focus(), editor->LiLeft);
    test::pressKey(QKeyCombination(Qt::Key_Home));
    // Home and then Shift+End select every visible row, both of them.
    test::pressKey(Qt::SHIFT | Qt::Key_End);
    test::pressKey(QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(names(editor->CharacterSkills()), (QStringList{QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    EXPECT_EQ(editor->LbTitle->text(), QStringLiteral("held.fcd *"));
    // Both matches left the left list, so the search now matches nothing there and the note
    // appears.
    EXPECT_TRUE(editor->noMatchesNote(EditorSide::Left)->isVisibleTo(editor));

    // Undo and redo from the list.
    test::pressKey(Qt::CTRL | Qt::Key_Z);
    EXPECT_TRUE(editor->CharacterSkills().isEmpty());
    test::pressKey(Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(editor->CharacterSkills().size(), 2);

    // Ctrl+F selects the typed text; Esc resets the side.
    test::pressKey(Qt::CTRL | Qt::Key_F);
    ASSERT_EQ(focus(), editor->EdSearchLeft);
    EXPECT_EQ(editor->EdSearchLeft->selectedText(), QStringLiteral("ER"));
    test::pressKey(QKeyCombination(Qt::Key_Escape));
    EXPECT_TRUE(editor->EdSearchLeft->text().isEmpty());
    // Esc clears the search. The left shows 5, that is 7 skills minus the 2 on the character.
    EXPECT_EQ(rows(editor->LiLeft).size(), 5);

    // On the right side, Ctrl+F goes to the right search box; the search box's menu resets it.
    test::pressKey(QKeyCombination(Qt::Key_Tab));
    // From the left search box, two Tabs reach the right search box.
    test::pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(focus(), editor->EdSearchRight);
    test::typeKeys(QStringLiteral("feu"));
    EXPECT_EQ(rows(editor->LiRight), QStringList{QStringLiteral("Feuerball")});
    test::pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(focus(), editor->LiRight);
    test::pressKey(Qt::CTRL | Qt::Key_F);
    ASSERT_EQ(focus(), editor->EdSearchRight);
    QMenu *menu = test::openContextMenuByKey();
    ASSERT_NE(menu, nullptr);
    // The reset is the menu's last entry, reached with a single Up.
    test::pressKey(QKeyCombination(Qt::Key_Up)); // the last entry: the reset
    ASSERT_EQ(menu->activeAction()->objectName(), QStringLiteral("ResetFiltersAndSearch"));
    test::pressKey(QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(editor->EdSearchRight->text().isEmpty());
    // Both skills of the character show again.
    EXPECT_EQ(rows(editor->LiRight).size(), 2);

    // Ctrl+Shift+C copies the code even from a text box.
    QGuiApplication::clipboard()->clear();
    test::pressKey(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    const ShareCodeResult read = readShareCode(QGuiApplication::clipboard()->text());
    ASSERT_TRUE(read.character) << read.error.toStdString();
    EXPECT_EQ(*read.character, editor->currentCharacter());

    // The window's menu from a list: up past the three export entries to "Als Text für Foren kopieren".
    test::pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(focus(), editor->LiRight);
    menu = test::openContextMenuByKey();
    ASSERT_NE(menu, nullptr);
    // The menu's parent is the editor, so it is the window's menu and not the list's own.
    EXPECT_EQ(menu->parent(), editor);
    // One Up reaches the last entry, and three more pass the three export entries below "Als Text
    // für Foren kopieren".
    for (int i = 0; i < 4; ++i)
        test::pressKey(QKeyCombination(Qt::Key_Up));
    ASSERT_EQ(menu->activeAction()->text(), QString::fromUtf8("Als Text für Foren kopieren"));
    test::pressKey(QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), characterForumText(editor->currentCharacter()));

    // Ctrl+Shift+V, the main window's key, works here too: the copied code opens a new editor.
    QGuiApplication::clipboard()->setText(makeShareCode(editor->currentCharacter()));
    // A main-window key that must also work while an editor is active. It opens a second editor
    // with no file.
    test::pressKey(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
    TCharacter *fromCode = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TCharacter *>(w); e && e != editor && e->isVisible())
            fromCode = e;
    ASSERT_NE(fromCode, nullptr);
    EXPECT_EQ(fromCode->currentCharacter(), editor->currentCharacter());
    EXPECT_TRUE(fromCode->FilePath.isEmpty());

    // Ctrl+S saves the first editor to its file without a dialog.
    ASSERT_TRUE(test::activate(editor));
    test::pressKey(Qt::CTRL | Qt::Key_S);
    // The file is known, so saving asks for no dialog at all.
    EXPECT_TRUE(FileDialogs::requests().isEmpty());
    EXPECT_EQ(names(readCharacterFile(file(QStringLiteral("held.fcd"))).data.skills),
              (QStringList{QStringLiteral("Eisspeer"), QStringLiteral("Feuerball")}));
    EXPECT_FALSE(editor->Modified);
}
