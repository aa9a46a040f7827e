// Every window of the program with the packed demo, in both designs: Tab reaches each control once
// and marks the picture buttons, Return and Space press them, the main window's keys and menu, Esc
// and Return in the windows that take them, what Qt's accessibility interfaces read out (the tree a
// screen reader gets over AT-SPI), and where the windows open on three screens at three scales
// (this test program started again on an offscreen screen of that size and scale). With
// BVT_SCREENSHOT_DIR set, the focus marks and the screens are saved there.
#include "Pack.h"
#include "browsing/gui/mSkills.h"
#include "changes/gui/mChanges.h"
#include "characters/core/ShareCode.h"
#include "characters/gui/mCharacter.h"
#include "characters/gui/mName.h"
#include "mainwindow/gui/mMain.h"
#include "network/core/ServicePaths.h"
#include "network/gui/mUpdates.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "app/gui/ProgramWindows.h"
#include "support/GuiTestTools.h"
#include "support/DemoTree.h"
#include "support/ProgramFolder.h"
#include "startup/helpers/XSession.h"
#include "support/TreeService.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QScreen>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace bvt::test {
namespace {

// The controls of a window that Tab should reach: shown, enabled and taking the focus by Tab.
std::set<QWidget *> tabStops(QWidget *window)
{
    // findChildren searches the whole widget tree, so nested controls count too. The window()
    // check drops widgets that belong to another top-level window. A widget with a focus proxy is
    // left out because Tab lands on the proxy, which is counted in its own right.
    std::set<QWidget *> stops;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == window
            && !w->focusProxy())
            stops.insert(w);
    return stops;
}

// The focus widgets that Tab walks through from the first stop until it comes back.
QList<QWidget *> tabWalk(QWidget *start)
{
    QList<QWidget *> walk;
    // TabFocusReason makes the focus look as if Tab had put it there, so controls draw their focus
    // mark. The start widget is recorded as the first entry.
    start->setFocus(Qt::TabFocusReason);
    // The cap of 200 presses ends a chain that never returns to the start. That happens, for
    // example, when the start refuses the focus. The walk then holds repeats, which the duplicate
    // check in the Tab test reports.
    for (int i = 0; i < 200; ++i) {
        QWidget *now = QApplication::focusWidget();
        // The loop stops once nothing has the focus or the focus is back on the start. The i > 0
        // test keeps the start itself from ending the walk on the first round.
        if (!now || (i > 0 && now == start))
            break;
        walk << now;
        pressKey(QKeyCombination(Qt::Key_Tab));
    }
    return walk;
}

// Gives the class name and object name for failure messages. A null widget reads "(none)", which
// matters for widgetAt, since it can return null.
QString describe(QWidget *w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName()
             : QStringLiteral("(none)");
}

// Every problem of the window's accessibility tree: an interface one can act on or read without a
// name or without a role, and picture controls, progress bars and labels that read out nothing.
QStringList accessibilityProblems(QWidget *window)
{
    QStringList problems;
    // The lambda is held in a std::function so that it can call itself for each child.
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        if (!node || !node->isValid())
            return;
        // An interface need not belong to a widget; list items, for example, have none. Such nodes
        // are never checked themselves, but their children are still visited.
        auto *widget = qobject_cast<QWidget *>(node->object());
        const bool shown = !widget || widget->isVisibleTo(window);
        // The window itself is skipped, as are widgets hidden within it. Traversal still goes on
        // below a hidden widget. Its child widgets then also fail isVisibleTo, so they are not
        // checked either.
        if (shown && widget && widget != window) {
            const QString name = node->text(QAccessible::Name);
            const QAccessible::Role role = node->role();
            const QAccessibleActionInterface *actions = node->actionInterface();
            // A node counts as something one acts on when it can take the focus or offers at least
            // one accessible action.
            const bool actsOn = node->state().focusable || (actions && !actions->actionNames().isEmpty());
            // A label must read out only when it has text. An empty label, such as one showing
            // only a picture or used as a spacer, is exempt.
            const bool mustRead =
                actsOn || qobject_cast<PictureControl *>(widget) || qobject_cast<QProgressBar *>(widget)
                || (qobject_cast<QLabel *>(widget) && !static_cast<QLabel *>(widget)->text().isEmpty());
            if (mustRead && name.trimmed().isEmpty())
                problems << describe(widget) + QStringLiteral(": no name");
            // Client is the role Qt gives a plain widget with no more specific role, so it is
            // treated like NoRole.
            if (mustRead && (role == QAccessible::NoRole || role == QAccessible::Client))
                problems << describe(widget) + QStringLiteral(": no role");
            // Every picture control is also a must-read, so it has already been checked for a
            // name. Here its role must also match its kind: Button when it can be pressed, Graphic
            // otherwise.
            if (auto *picture = qobject_cast<PictureControl *>(widget)) {
                if (picture->isButton() && role != QAccessible::Button)
                    problems << describe(widget) + QStringLiteral(": a picture button that is no button");
                if (!picture->isButton() && role != QAccessible::Graphic)
                    problems << describe(widget) + QStringLiteral(": a picture that is no graphic");
            }
        }
        // A list's rows and a grid's cells are the catalogue's texts; the controls are what matter.
        if (node->role() == QAccessible::List || node->role() == QAccessible::Table
            || node->role() == QAccessible::Tree)
            return;
        // The list, table or tree node itself was checked above; only its children are skipped.
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i));
    };
    // If the window has no interface, visit returns at once and the list stays empty.
    visit(QAccessible::queryAccessibleInterface(window));
    return problems;
}

// The parameter is the design name written as Skin in the settings. INSTANTIATE_TEST_SUITE_P at
// the end supplies "standard" and "nacht".
class EveryWindow : public ::testing::TestWithParam<const char *> {
protected:
    // The demo tree is packed once for both designs. A failure is kept as text rather than
    // asserted here, so every test fails in SetUp with the message.
    static void SetUpTestSuite()
    {
        tree = new QTemporaryDir;
        packProblem = packDemoTree(tree->path());
    }
    // Deleting the QTemporaryDir also removes the directory and the packed tree in it.
    static void TearDownTestSuite() { delete tree; }

    void SetUp() override
    {
        ASSERT_TRUE(packProblem.isEmpty()) << packProblem.toStdString();
        // start returns an empty string on success; anything else is the reason it failed.
        service = TreeService::make(TreeService::Kind::Sample);
        ASSERT_EQ(service->start(tree->path()), QString());
        // The two URLs point at the local service's bvt/ and skilldb/ paths. TearDown unsets them
        // so no later test sees them.
        qputenv("BVT_TOOLS_URL", (service->baseUrl() + QStringLiteral("bvt/")).toUtf8());
        qputenv("BVT_SKILLDB_URL", (service->baseUrl() + QStringLiteral("skilldb/")).toUtf8());
        createProgramFolders();
        // dressFromTree fills the program folder from the packed tree and reports a problem as
        // non-empty text.
        ASSERT_EQ(dressFromTree(tree->path(), folder), QString());
        // Keeping the demo's first catalogue as the earlier one shows the changes marker (no changes in it).
        ASSERT_TRUE(QFile::copy(folder.path(QStringLiteral("res/skills.txt")),
                                folder.path(QStringLiteral("res/skills.prev.txt"))));
        // The design is written and flushed before LoadLanguageAndSkin runs, so each test instance
        // loads the design it was given.
        auto settings = openSettings();
        settings->WriteString("Settings", "Skin", GetParam());
        settings->UpdateFile();
        ASSERT_TRUE(LoadLanguageAndSkin());
        catalogue().LoadCatalogue();
        InstallFont(GetDesignPath() + fromAnsi(GetStyleFontFile()));
        // The opener must be set before TMain is built and cleared in TearDown. Otherwise the next
        // test's main window would keep a pointer to this fixture's windows member.
        TMain::setWindowOpener(&windows);
        main = std::make_unique<TMain>();
        main->show();
        ASSERT_TRUE(activate(main.get()));
    }

    // deleteLater skips the close handling that would ask about unsaved editors.
    void TearDown() override
    {
        // Unsaved editors would ask; every window but the main one simply goes.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != main.get() && qobject_cast<SkinnedWindow *>(window))
                window->deleteLater();
        // The posted deletions run now, while main and the opener still exist. Only then is main
        // destroyed and the opener cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        TMain::setWindowOpener(nullptr);
        qunsetenv("BVT_TOOLS_URL");
        qunsetenv("BVT_SKILLDB_URL");
    }

    // The file is named from the name and the design. For example, "focus-main" in the night
    // design becomes focus-main-nacht.png. Pending events are processed first so the grab shows
    // the latest paint.
    void saveScreenshot(QWidget *window, const QString &name) const
    {
        const QString dir = qEnvironmentVariable("BVT_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        processPendingEvents();
        EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + QLatin1String(GetParam())
                                        + QStringLiteral(".png")));
    }

    // Every window the program has, open at once.
    QList<QWidget *> openEveryWindow()
    {
        // Five windows open here; with the main window that makes the six the tests assert. The
        // new-character dialog and the editor are collected afterwards from the top-level widgets.
        windows.openSkillList();
        windows.openCatalogueChanges();
        windows.openNewCharacterDialog();
        CharacterData character;
        character.name = "Aldric";
        // The editor opens from a share code built from a character that has only a name.
        windows.openCharacterFromCode(makeShareCode(character));
        windows.openUpdater();
        processPendingEvents();
        // A window that did not open gives a null entry rather than a shorter list; callers assert
        // each entry.
        QList<QWidget *> all{main.get(), theWindow<TSkills>(), theWindow<TChanges>(), theWindow<TUpdates>()};
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && (qobject_cast<TNames *>(w) || qobject_cast<TCharacter *>(w)))
                all << w;
        return all;
    }

    // Shared by all tests and both designs for the life of the suite.
    static QTemporaryDir *tree;
    static QString packProblem;

    ProgramFolder folder;
    seams::RecordingScope recording;
    std::unique_ptr<TreeService> service;
    // This is handed to TMain as its opener. It is declared before main, so main is destroyed
    // first.
    ProgramWindows windows;
    std::unique_ptr<TMain> main;
};

// Created in SetUpTestSuite and deleted in TearDownTestSuite.
QTemporaryDir *EveryWindow::tree = nullptr;
QString EveryWindow::packProblem;

TEST_P(EveryWindow, TabReachesEveryControlOnceAndMarksThePictureButtons)
{
    // The main window in the order of its face: the four buttons, the design box and its button, the
    // changes marker, then the title buttons.
    const QList<QWidget *> mainOrder{main->BtCreate, main->BtLoad,    main->BtUpdate,   main->BtList, main->CbSkin,
                                     main->BtSkin,   main->BtChanges, main->ImMinimize, main->ImClose};
    // The lists are compared whole, so the order, the number of stops and the return to BtCreate
    // after ImClose all have to match.
    EXPECT_EQ(tabWalk(main->BtCreate), mainOrder);

    const QList<QWidget *> all = openEveryWindow();
    // The count is asserted before the loop so that a missing window stops the test, instead of
    // leaving the others unchecked.
    ASSERT_EQ(all.size(), 6);
    for (QWidget *window : all) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->objectName().toStdString());
        ASSERT_TRUE(activate(window));
        const std::set<QWidget *> stops = tabStops(window);
        ASSERT_FALSE(stops.empty());
        // A std::set orders pointers by address, so the start is an arbitrary stop. That is
        // enough, because a full Tab round comes back to wherever it started.
        const QList<QWidget *> walk = tabWalk(*stops.begin());
        const std::set<QWidget *> reached(walk.begin(), walk.end());
        // Any repeat in one round makes the walk longer than the set of widgets it reached.
        EXPECT_EQ(reached.size(), size_t(walk.size())) << "a control was reached twice in one round";
        for (QWidget *stop : stops)
            EXPECT_TRUE(reached.count(stop)) << describe(stop).toStdString() << " is not reached by Tab";
        // Pressable, shown and enabled picture buttons must be in the round even if their focus
        // policy keeps them out of the stops above.
        for (PictureControl *picture : window->findChildren<PictureControl *>()) {
            if (picture->isButton() && picture->isVisibleTo(window) && picture->isEnabled()) {
                EXPECT_TRUE(reached.count(picture)) << describe(picture).toStdString();
            }
        }
    }

    // The focus mark: the focused button looks different, with the mark's black and white on its rim.
    main->activateWindow();
    ASSERT_TRUE(activate(main.get()));
    // Clearing the focus first gives a picture without the mark to compare against.
    main->BtList->clearFocus();
    const QImage plain = main->BtList->grab().toImage();
    main->BtList->setFocus(Qt::TabFocusReason);
    const QImage marked = main->BtList->grab().toImage();
    EXPECT_NE(plain, marked);
    bool black = false;
    bool white = false;
    // Only the second pixel row, y = 1, is scanned for the rim. HSL lightness runs from 0 to 255,
    // so pure black (0) passes the first test and pure white (255) the second.
    for (int x = 0; x < marked.width(); ++x) {
        const QColor rim = marked.pixelColor(x, 1);
        black = black || rim.lightness() < 40;
        white = white || rim.lightness() > 215;
    }
    EXPECT_TRUE(black && white);
    saveScreenshot(main.get(), QStringLiteral("focus-main"));
    ASSERT_TRUE(activate(theWindow<TSkills>()));
    theWindow<TSkills>()->BtCol2->setFocus(Qt::TabFocusReason);
    // The skills and updater windows are focused only for the saved screenshots. The skills button
    // is checked to hold the focus, so its screenshot really shows the mark.
    EXPECT_TRUE(theWindow<TSkills>()->BtCol2->hasFocus());
    saveScreenshot(theWindow<TSkills>(), QStringLiteral("focus-skills"));
    ASSERT_TRUE(activate(theWindow<TUpdates>()));
    theWindow<TUpdates>()->BtAbort->setFocus(Qt::TabFocusReason);
    saveScreenshot(theWindow<TUpdates>(), QStringLiteral("focus-updates"));
}

TEST_P(EveryWindow, ReturnAndSpacePressTheFocusedPictureButton)
{
    // Return on the focused button must open the skill list.
    main->BtList->setFocus(Qt::TabFocusReason);
    pressKey(QKeyCombination(Qt::Key_Return));
    ASSERT_NE(theWindow<TSkills>(), nullptr);
    EXPECT_TRUE(theWindow<TSkills>()->isVisible());

    ASSERT_TRUE(activate(main.get()));
    main->BtCreate->setFocus(Qt::TabFocusReason);
    pressKey(QKeyCombination(Qt::Key_Space));
    // Space on BtCreate must open the new-character dialog. It is looked for among the visible
    // top-level widgets, and the QPointer stays null if none turns up.
    QPointer<TNames> names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TNames *>(w); dialog && dialog->isVisible())
            names = dialog;
    ASSERT_FALSE(names.isNull());

    // Return is the dialog's key for "Erstellen", but on the focused "Abbrechen" it aborts.
    ASSERT_TRUE(activate(names));
    names->BtAbort->setFocus(Qt::TabFocusReason);
    pressKey(QKeyCombination(Qt::Key_Return));
    // Running the posted deletions lets the QPointer turn null if the dialog deleted itself. A
    // dialog that only hid also passes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(names.isNull() || !names->isVisible());
    // Pressing Return on "Abbrechen" must not also trigger the dialog's "Erstellen" key.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TCharacter *>(w) && w->isVisible()) << "an editor was created";
}

TEST_P(EveryWindow, TheMainWindowsKeysOpenItsWindowsAndEscClosesThem)
{
    // Each case pairs a main-window shortcut with an accessor for the window it must open.
    const struct {
        QKeyCombination key;
        std::function<QWidget *()> window;
        bool escCloses;
    } cases[] = {
        {Qt::CTRL | Qt::Key_L, [] { return theWindow<TSkills>(); }, true},
        {Qt::CTRL | Qt::Key_K, [] { return theWindow<TChanges>(); }, true},
        {Qt::CTRL | Qt::Key_U, [] { return theWindow<TUpdates>(); }, true},
    };
    for (const auto &c : cases) {
        // The trace shows the key, for example "Ctrl+L", in any failure.
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        ASSERT_TRUE(activate(main.get()));
        pressKey(c.key);
        processPendingEvents();
        // A QPointer notices when Esc deletes the window rather than only hiding it.
        QPointer<QWidget> window = c.window();
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(window->isVisible());
        // Tooltips name the key.
        ASSERT_TRUE(activate(window));
        pressKey(QKeyCombination(Qt::Key_Escape));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }
    // The hints spell Ctrl as "Strg", the name the hint texts use for the key.
    EXPECT_TRUE(main->BtList->hint().contains(QStringLiteral("Strg+L")));
    EXPECT_TRUE(main->BtUpdate->hint().contains(QStringLiteral("Strg+U")));
    EXPECT_TRUE(main->BtChanges->hint().contains(QStringLiteral("Strg+K")));
    EXPECT_TRUE(main->BtCreate->hint().contains(QStringLiteral("Strg+N")));
    EXPECT_TRUE(main->BtLoad->hint().contains(QStringLiteral("Strg+O")));

    // In the skill list's search box, Esc resets the search and leaves the window open.
    ASSERT_TRUE(activate(main.get()));
    // Esc closed the skill list in the loop above, so Ctrl+L opens it again.
    pressKey(Qt::CTRL | Qt::Key_L);
    TSkills *skills = theWindow<TSkills>();
    ASSERT_NE(skills, nullptr);
    ASSERT_TRUE(activate(skills));
    // Ctrl+F, then the typed text "feu", then Esc: the search box must end up empty while the
    // window stays open.
    pressKey(Qt::CTRL | Qt::Key_F);
    typeKeys(QStringLiteral("feu"));
    pressKey(QKeyCombination(Qt::Key_Escape));
    EXPECT_TRUE(skills->EdSearch->text().isEmpty());
    EXPECT_TRUE(skills->isVisible());
}

TEST_P(EveryWindow, TheMenuKeyAndShiftF10ListEveryActionWithItsKey)
{
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::SHIFT | Qt::Key_F10)}) {
        ASSERT_TRUE(activate(main.get()));
        // The menu is opened from the design box, a control inside the window, so the keys must
        // work wherever the focus sits.
        main->CbSkin->setFocus(Qt::TabFocusReason);
        pressKey(key);
        // The menu is expected to be the active popup as soon as the key returns.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << QKeySequence(key).toString().toStdString();
        // Entries are keyed by their text, so a later entry with the same text replaces an earlier
        // one.
        QMap<QString, QKeySequence> keys;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                keys.insert(a->text(), a->shortcut());
        // The popup is closed before the checks, so a failing ASSERT does not leave it open for
        // the next key or test.
        menu->close();
        // An empty QKeySequence means the entry must have no shortcut at all.
        const std::pair<const char *, QKeySequence> expected[] = {
            {"Neuer Charakter", QKeySequence(Qt::CTRL | Qt::Key_N)},
            {"Charakter laden ...", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {"Charakter aus Code öffnen", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
            {"Fertigkeitenliste", QKeySequence(Qt::CTRL | Qt::Key_L)},
            {"Updates", QKeySequence(Qt::CTRL | Qt::Key_U)},
            {"Katalogänderungen", QKeySequence(Qt::CTRL | Qt::Key_K)},
            {"Design wechseln", QKeySequence()},
            {"Minimieren", QKeySequence()},
            {"Schließen", QKeySequence()},
        };
        // Only the listed entries are checked; extra entries in the menu do not fail the test.
        for (const auto &[text, shortcut] : expected) {
            ASSERT_TRUE(keys.contains(QString::fromUtf8(text))) << text;
            EXPECT_EQ(keys.value(QString::fromUtf8(text)), shortcut) << text;
        }
    }
}

TEST_P(EveryWindow, TheUpdaterStartsADueUpdateOnReturnAndClosesOnEsc)
{
    // One missing skill picture makes an update due.
    const QStringList pictures = QDir(folder.path(QStringLiteral("gfx/skills"))).entryList(QDir::Files);
    // The folder must hold at least one picture, otherwise removing one could not make an update
    // due.
    ASSERT_FALSE(pictures.isEmpty());
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/")) + pictures.first()));
    windows.openUpdater();
    TUpdates *updater = theWindow<TUpdates>();
    ASSERT_NE(updater, nullptr);
    // If the button is disabled, the failure message lists the texts of any message boxes that
    // were shown.
    ASSERT_TRUE(updater->BtUpdate->isEnabled()) << shownBoxTexts().join(u'|').toStdString();
    ASSERT_TRUE(activate(updater));
    // When an update is due, the updater opens with its update button focused.
    EXPECT_EQ(QApplication::focusWidget(), updater->BtUpdate);
    // From the check box, Return still starts the update: it ends with the restart through update.exe.
    updater->CbUpdateInfo->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), updater->CbUpdateInfo);
    // The update must restore the removed picture and record both the program start and its end on
    // the desktop.
    pressKey(QKeyCombination(Qt::Key_Return));
    EXPECT_TRUE(QFileInfo::exists(folder.path(QStringLiteral("gfx/skills/")) + pictures.first()));
    EXPECT_TRUE(desktopActions().contains(Desktop::Action::StartProgram));
    EXPECT_TRUE(desktopActions().contains(Desktop::Action::EndProgram));
    updater->close();

    // Nothing due: Return does nothing, Esc closes.
    Desktop::clearRecords();
    // The picture is back, so nothing is due and the update button is disabled.
    windows.openUpdater();
    updater = theWindow<TUpdates>();
    ASSERT_NE(updater, nullptr);
    ASSERT_FALSE(updater->BtUpdate->isEnabled());
    ASSERT_TRUE(activate(updater));
    // "Abbrechen" has the focus then; from the check box, Return leaves the window as it is.
    EXPECT_EQ(QApplication::focusWidget(), updater->BtAbort);
    updater->CbUpdateInfo->setFocus(Qt::TabFocusReason);
    pressKey(QKeyCombination(Qt::Key_Return));
    EXPECT_TRUE(updater->isVisible());
    EXPECT_FALSE(desktopActions().contains(Desktop::Action::EndProgram));
    // Kept as a QPointer so that deletion on Esc is seen as well as hiding.
    const QPointer<TUpdates> open = updater;
    pressKey(QKeyCombination(Qt::Key_Escape));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull() || !open->isVisible());
}

TEST_P(EveryWindow, EveryControlReadsOutWithANameAndARole)
{
    // All problems of a window are joined into one failure, with the window's name in the trace.
    for (QWidget *window : openEveryWindow()) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->objectName().toStdString());
        const QStringList problems = accessibilityProblems(window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    }
    // A picture button is pressed through its accessible action, as a screen reader does.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(main->BtList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Button);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Fertigkeitenliste"));
    // A progress bar and the updater's check box read out what they are.
    QAccessibleInterface *all = QAccessible::queryAccessibleInterface(theWindow<TUpdates>()->PbAllFiles);
    EXPECT_EQ(all->role(), QAccessible::ProgressBar);
    EXPECT_EQ(all->text(QAccessible::Name), QStringLiteral("Alle Dateien"));
    // The main window refuses the skill list while the updater is open.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != main.get() && window->isVisible() && qobject_cast<SkinnedWindow *>(window))
            window->close();
    // The posted deletions run so that the skill list is really gone before the press. The new
    // window found afterwards is then the one the press opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(theWindow<TSkills>(), nullptr);
    ASSERT_NE(list->actionInterface(), nullptr);
    // pressAction is what a screen reader invokes; it must open the skill list just as a click
    // does.
    list->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(theWindow<TSkills>(), nullptr);
}

// As a new user with the keyboard alone: from the main window to a saved new character and back.
TEST_P(EveryWindow, ANewCharacterIsMadeAndSavedWithTheKeyboardAlone)
{
    // The typed null pointer only selects the window type. The lambda returns the first visible
    // top-level window of that type, or null.
    const auto newWindow = [](auto *type) -> decltype(type) {
        using Window = std::remove_pointer_t<decltype(type)>;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Window *>(w); window && window->isVisible())
                return window;
        return nullptr;
    };
    // Ctrl+N: the dialog, its name box ready for typing.
    pressKey(Qt::CTRL | Qt::Key_N);
    TNames *names = newWindow(static_cast<TNames *>(nullptr));
    ASSERT_NE(names, nullptr);
    // The desktop activates a window that opens.
    ASSERT_TRUE(activate(names));
    // The focus is put into the name box directly instead of relying on where the dialog puts it.
    names->EdName->setFocus(Qt::ActiveWindowFocusReason);
    typeKeys(QStringLiteral("Aldric"));
    // The Tab order from the name box runs CbClass1, CbClass2, then BtCreate; each step is
    // asserted.
    pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(QApplication::focusWidget(), names->CbClass1);
    pressKey(QKeyCombination(Qt::Key_Down));
    // Read after Down, so the first class the editor must show is the one chosen by the key.
    const QString firstClass = names->CbClass1->currentText();
    pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(QApplication::focusWidget(), names->CbClass2);
    pressKey(QKeyCombination(Qt::Key_Down));
    // Tab on to "Erstellen", Space presses it.
    pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(QApplication::focusWidget(), names->BtCreate);
    pressKey(QKeyCombination(Qt::Key_Space));
    // An empty list of shown dialogs means that creating the character raised no message box.
    ASSERT_TRUE(Dialogs::shown().isEmpty()) << shownBoxTexts().join(u'|').toStdString();
    TCharacter *editor = newWindow(static_cast<TCharacter *>(nullptr));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Aldric"));
    EXPECT_EQ(editor->CbClass1->currentText(), firstClass);

    // A skill found by the search, moved with Return, saved with Ctrl+S.
    ASSERT_TRUE(activate(editor));
    // Ctrl+F goes to the editor's search. Then "a" narrows the list, and Tab moves on to the left
    // list.
    pressKey(Qt::CTRL | Qt::Key_F);
    typeKeys(QStringLiteral("a"));
    pressKey(QKeyCombination(Qt::Key_Tab));
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(editor->LiLeft));
    // Down then Up leaves a row current in the left list, so Return has a skill to move.
    pressKey(QKeyCombination(Qt::Key_Down));
    pressKey(QKeyCombination(Qt::Key_Up));
    pressKey(QKeyCombination(Qt::Key_Return));
    // Exactly one skill must have moved to the character.
    ASSERT_EQ(editor->CharacterSkills().size(), 1);
    ASSERT_TRUE(QDir().mkpath(folder.path(QStringLiteral("chars"))));
    const QString file = folder.path(QStringLiteral("chars/aldric.fcd"));
    // Queued so that the file dialog Ctrl+S brings up answers with this path, and the test needs
    // no user.
    FileDialogs::queueFileName(file);
    pressKey(Qt::CTRL | Qt::Key_S);
    EXPECT_TRUE(QFileInfo::exists(file));
    // A saved character shows no trailing '*' in the title.
    EXPECT_FALSE(editor->LbTitle->text().endsWith(QLatin1Char('*'))) << editor->LbTitle->text().toStdString();

    // Back: Shift+Tab from the first control reaches the close button, Space closes the editor.
    editor->BtSave->setFocus(Qt::TabFocusReason);
    // Shift+Tab arrives as Key_Backtab with the Shift modifier, which is how Qt reports it.
    pressKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab));
    ASSERT_EQ(QApplication::focusWidget(), editor->ImClose);
    saveScreenshot(editor, QStringLiteral("focus-editor"));
    // Kept as a QPointer because closing may delete the editor.
    const QPointer<TCharacter> closing = editor;
    pressKey(QKeyCombination(Qt::Key_Space));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull() || !closing->isVisible());
    // Closing a saved editor must ask nothing.
    EXPECT_TRUE(Dialogs::shown().isEmpty()) << shownBoxTexts().join(u'|').toStdString();
    // Closing the editor must leave no open file recorded in the main window.
    EXPECT_TRUE(main->OpenFiles.isEmpty());
}

// Run by WindowsOnEveryScreen below, on a screen of its own.
TEST_P(EveryWindow, DISABLED_EveryWindowOpensInsideTheScreen)
{
    // The DISABLED_ prefix keeps normal runs from starting this test. Only the child process
    // started with --gtest_also_run_disabled_tests runs it.
    const QList<QWidget *> all = openEveryWindow();
    ASSERT_EQ(all.size(), 6);
    const QRect area = main->screen()->availableGeometry();
    bool allFit = true;
    for (QWidget *window : all) {
        ASSERT_NE(window, nullptr);
        const QRect frame = window->frameGeometry();
        SCOPED_TRACE(window->objectName().toStdString() + " at " + testing::PrintToString(frame) + " on "
                     + testing::PrintToString(area));
        // A window fits when its frame, title included, is no larger than the available area in
        // either direction.
        const bool fits = frame.width() <= area.width() && frame.height() <= area.height();
        allFit = allFit && fits;
        if (fits) {
            EXPECT_TRUE(area.contains(frame));
            continue;
        }
        // Too large: its title area stays on the screen, and the keyboard can move it.
        EXPECT_GE(frame.top(), area.top());
        EXPECT_GE(frame.left(), area.left());
        // QRect::right() is left + width − 1, hence the + 1. For example, on a 1366-wide area a
        // frame at x = 0 that is 1500 wide gives 0 + min(1500, 1366) = 1366 ≤ 1365 + 1.
        EXPECT_LE(frame.left() + std::min(frame.width(), area.width()), area.right() + 1);
        ASSERT_TRUE(activate(window));
        const QPoint before = window->pos();
        // Alt+F7 starts the keyboard move. Up and Left each move the window by 10 pixels, and
        // Return ends the move.
        pressKey(Qt::ALT | Qt::Key_F7);
        pressKey(QKeyCombination(Qt::Key_Up));
        pressKey(QKeyCombination(Qt::Key_Left));
        pressKey(QKeyCombination(Qt::Key_Return));
        EXPECT_EQ(window->pos(), before - QPoint(10, 10));
        // The old place is restored so the overlap check below sees where the window opened.
        window->move(before);
    }
    // Where every window fits, none opens on the spot of another.
    for (int i = 0; allFit && i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i]->pos(), all[j]->pos())
                << all[i]->objectName().toStdString() << " and " << all[j]->objectName().toStdString();
    const QString dir = qEnvironmentVariable("BVT_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        processPendingEvents();
        // grabWindow(0) grabs the whole screen. The file is named from BVT_SCREEN_NAME, set by the
        // parent run.
        main->screen()->grabWindow(0).save(dir + QStringLiteral("/screen-") + qEnvironmentVariable("BVT_SCREEN_NAME")
                                           + QStringLiteral(".png"));
    }
}

TEST(WindowsOnEveryScreen, EveryWindowOpensInsideTheScreenAtScale1And15And2)
{
    // Three sizes times three scales give nine child runs.
    const QSize screens[] = {QSize(1366, 768), QSize(1600, 1200), QSize(2560, 1440)};
    const char *const scales[] = {"1", "1.5", "2"};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QSize &screen : screens) {
        for (const char *scale : scales) {
            const QString name =
                QStringLiteral("%1x%2-scale%3").arg(screen.width()).arg(screen.height()).arg(QLatin1String(scale));
            SCOPED_TRACE(name.toStdString());
            const QString config = dir.filePath(name + QStringLiteral(".json"));
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The config describes one offscreen screen at 96 dpi with a device pixel ratio of 1.
            // The scale comes only from QT_SCALE_FACTOR, which divides the logical area. For
            // example, 2560x1440 at scale 2 gives 1280x720.
            file.write(QStringLiteral(R"({"screens": [{"name": "Bildschirm", "x": 0, "y": 0, "width": %1, "height": %2,
                                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                           .arg(screen.width())
                           .arg(screen.height())
                           .toUtf8());
            file.close();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale));
            env.insert(QStringLiteral("BVT_SCREEN_NAME"), name);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=Designs/EveryWindow.DISABLED_EveryWindowOpensInsideTheScreen/0")});
            // Each child gets two minutes; a hang fails this size and scale.
            ASSERT_TRUE(child.waitForFinished(120000));
            const QString output = QString::fromUtf8(child.readAll());
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
            // A filter that matches no test still exits with 0, so the output must also show that
            // exactly one test passed.
            EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        }
    }
}

// Run by UpdaterOnAnXServer below: the stacking of windows is the X server's.
TEST_P(EveryWindow, DISABLED_TheUpdaterStaysAboveTheOtherWindows)
{
    // Only an X server stacks windows for real, so this is run by UpdaterOnAnXServer in a child
    // process.
    windows.openUpdater();
    TUpdates *updater = theWindow<TUpdates>();
    ASSERT_NE(updater, nullptr);
    // The frame centre is in global coordinates, the same coordinates widgetAt takes.
    const QPoint centre = updater->frameGeometry().center();
    const auto onTop = [&] {
        QWidget *w = QApplication::widgetAt(centre);
        return w && w->window() == updater;
    };
    // Waits up to 5000 ms for the updater to be mapped and on top before any other window opens.
    ASSERT_TRUE(waitUntil(onTop, 5000));
    CharacterData character;
    character.name = "Aldric";
    const struct {
        const char *what;
        std::function<void()> open;
    } steps[] = {
        {"changes window", [&] { windows.openCatalogueChanges(); }},
        {"skill list", [&] { windows.openSkillList(); }},
        {"new-character dialog", [&] { windows.openNewCharacterDialog(); }},
        {"editor", [&] { windows.openCharacterFromCode(makeShareCode(character)); }},
        {"the skill list activated again",
         [&] {
             theWindow<TSkills>()->raise();
             theWindow<TSkills>()->activateWindow();
         }},
    };
    int covering = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.open();
        // Time for the X server to map, stack and activate what opened.
        waitUntil([] { return false; }, 300);
        // The count runs over all steps and may count one window more than once. It only needs to
        // show that some window covered the centre.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != updater && w->isVisible() && qobject_cast<SkinnedWindow *>(w)
                && w->frameGeometry().contains(centre))
                ++covering;
        EXPECT_TRUE(onTop()) << "at the updater's centre: " << describe(QApplication::widgetAt(centre)).toStdString();
    }
    // Windows did open over the updater's place: the check above could have failed.
    EXPECT_GT(covering, 0);
}

TEST(UpdaterOnAnXServer, StaysAboveTheProgramsOtherWindows)
{
    // Both tools are needed. In a CI run, where CI is "true", a missing tool fails the test;
    // elsewhere the test is skipped.
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << tool << " is not installed (scripts/install-deps.sh installs it)";
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        }
    }
    XSession x;
    // start returns an empty string on success; anything else is the reason it failed.
    const QString problem = x.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs on the xcb platform against the started server's display.
    env.insert(QStringLiteral("BVT_TEST_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=Designs/EveryWindow.DISABLED_TheUpdaterStaysAboveTheOtherWindows/0")});
    // Each child gets two minutes, as in the screen test.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // As with the screens, the output must show that the one test was found and passed, not only
    // the exit code.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// "/0" in the child filters names "standard", the first of these values.
INSTANTIATE_TEST_SUITE_P(Designs, EveryWindow, ::testing::Values("standard", "nacht"));

} // namespace
} // namespace bvt::test
