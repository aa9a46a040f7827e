// The running program's side of a second start's hand-off, and the opener of the other windows.
#include "StartTestFixture.h"

#include "mainwindow/gui/mMain.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "startup/core/HandOff.h"

#include <QDir>
#include <QFile>

using namespace bvt;
using bvt::test::StartTest;

namespace {

// Runs a started program and sends it texts the way a second start would, then checks the windows,
// dialogs and desktop actions that follow.
class StartHandOff : public StartTest {
protected:
    // A started program with a complete catalogue (offline: no service needed).
    std::unique_ptr<TStart> startReady()
    {
        // Installs a complete program and starts it offline, so no service is asked; clearing the
        // records afterwards leaves only what the hand-off itself causes.
        installProgram();
        auto start = startProgram({QStringLiteral("-offline")});
        EXPECT_TRUE(start->started());
        seams::clearRecords();
        return start;
    }

    // Wraps the argument with handOffText and passes it to ApplicationEventsMessage, the path a
    // second start's message takes.
    void handOff(TStart &start, const QString &argument) { start.ApplicationEventsMessage(handOffText(argument)); }
};

} // namespace

TEST_F(StartHandOff, OpensACharacterFileOnceAndAlwaysComesToFront)
{
    const auto start = startReady();
    const QString file = folder.path(QStringLiteral("Held.fcd"));
    folder.writeRaw(QStringLiteral("Held.fcd"), "[Char]\n0=Held\n");
    // Minimizing first lets the test see that the hand-off restores the main window.
    theWindow<TMain>()->showMinimized();
    ASSERT_TRUE(theWindow<TMain>()->isMinimized());

    handOff(*start, file);
    EXPECT_FALSE(theWindow<TMain>()->isMinimized());
    // The file is expected once in OpenFiles, one character editor is opened, no dialog is shown
    // and BringToFront is the only desktop action.
    EXPECT_EQ(theWindow<TMain>()->OpenFiles, QStringList{file});
    EXPECT_EQ(opened, QStringList{QStringLiteral("character ") + file});
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::BringToFront});

    // The same file again, named otherwise (the hand-off may also arrive twice): nothing new.
    ASSERT_TRUE(QFile::link(file, folder.path(QStringLiteral("Verweis.fcd"))));
    // A path through "res/.." and a symbolic link both lead to Held.fcd; together with a repeat of
    // the file they are expected to count as the file already open.
    handOff(*start, folder.path(QStringLiteral("res/../Held.fcd")));
    handOff(*start, folder.path(QStringLiteral("Verweis.fcd")));
    handOff(*start, file);
    EXPECT_EQ(theWindow<TMain>()->OpenFiles, QStringList{file});
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    // All four hand-offs so far brought the program forward, including the three that opened
    // nothing.
    EXPECT_EQ(desktopActions().count(Desktop::Action::BringToFront), 4);

    // Another file where letter case counts: a second editor.
    handOff(*start, folder.path(QStringLiteral("HELD.fcd")));
    // HELD.fcd is added after the first file, so OpenFiles keeps the order of opening.
    EXPECT_EQ(theWindow<TMain>()->OpenFiles, (QStringList{file, folder.path(QStringLiteral("HELD.fcd"))}));
    EXPECT_EQ(opened.last(), QStringLiteral("character ") + folder.path(QStringLiteral("HELD.fcd")));
}

// Each text is expected only to bring the program forward: no dialog, no entry in OpenFiles and no
// editor.
TEST_F(StartHandOff, TextsThatNameNoCharacterFileOnlyBringTheProgramForward)
{
    const auto start = startReady();
    for (const QString &text : {QString(), QStringLiteral("-offline"), QStringLiteral("fcd"),
                                folder.path(QStringLiteral("Held.FCD")), folder.path(QStringLiteral("Held.fcd.txt"))}) {
        // Records are cleared for each text, so every check sees exactly one BringToFront.
        seams::clearRecords();
        handOff(*start, text);
        EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::BringToFront}) << text.toStdString();
        EXPECT_TRUE(Dialogs::shown().isEmpty()) << text.toStdString();
    }
    EXPECT_TRUE(theWindow<TMain>()->OpenFiles.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// With the updater open, a hand-off shows one message with the "ErrorCloseUpdate" text, opens
// nothing and still brings the program forward.
TEST_F(StartHandOff, OpenUpdaterRefusesWithItsMessage)
{
    const auto start = startReady();
    theWindow<TMain>()->SetUpdaterOpen(true);
    handOff(*start, folder.path(QStringLiteral("Held.fcd")));
    ASSERT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::Message});
    EXPECT_EQ(boxTexts().first(), fromAnsi(GetText("ErrorCloseUpdate")));
    // A non-empty text keeps the comparison above from passing on two empty strings.
    EXPECT_FALSE(boxTexts().first().isEmpty());
    EXPECT_TRUE(theWindow<TMain>()->OpenFiles.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::BringToFront});
}

// Without res/classes.txt the start still succeeds but the catalogue is incomplete; a hand-off
// then shows the "ErrorLists" message instead of opening the file.
TEST_F(StartHandOff, IncompleteCatalogueRefusesWithItsMessage)
{
    installProgram();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("res/classes.txt"))));
    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    ASSERT_FALSE(ListsLoaded());
    // opened is cleared too, so only openings caused by the hand-off are counted.
    opened.clear();
    seams::clearRecords();

    handOff(*start, folder.path(QStringLiteral("Held.fcd")));
    ASSERT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::Message});
    EXPECT_EQ(boxTexts().first(), fromAnsi(GetText("ErrorLists")));
    EXPECT_TRUE(theWindow<TMain>()->OpenFiles.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(StartHandOff, WithoutAMainWindowNothingOpens)
{
    installProgram();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("res/info.txt"))));
    // A folder in place of res/info.txt makes the start fail, so there is no main window; the
    // hand-off then only brings the program forward.
    ASSERT_TRUE(QDir().mkpath(folder.path(QStringLiteral("res/info.txt"))));
    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_FALSE(start->started());
    seams::clearRecords();

    handOff(*start, folder.path(QStringLiteral("Held.fcd")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::BringToFront});
}

// Each ProgramWindows method is expected to call the factory registered for its kind, passing a
// path only for openCharacter, and to do nothing when none is registered.
TEST(StartProgramWindows, EachMethodCallsTheRegisteredFactoryAndNothingWithoutOne)
{
    const ProgramWindow kinds[] = {ProgramWindow::SkillList, ProgramWindow::NewCharacterDialog,
                                   ProgramWindow::Character, ProgramWindow::Updater};
    std::vector<WindowFactory> previous;
    // setWindowFactory returns the factory it replaces; keeping them lets the last loop put the
    // earlier ones back for other tests.
    for (ProgramWindow kind : kinds)
        previous.push_back(setWindowFactory(kind, {}));

    ProgramWindows windows;
    // Nothing registered: nothing happens.
    windows.openSkillList();
    windows.openNewCharacterDialog();
    windows.openCharacter(QStringLiteral("/a/b.fcd"));
    windows.openUpdater();

    QStringList calls;
    for (ProgramWindow kind : kinds) {
        const WindowFactoryRegistration registration(
            kind, [&calls, kind](const QString &path) { calls << QStringLiteral("%1:%2").arg(int(kind)).arg(path); });
        EXPECT_TRUE(hasWindowFactory(kind));
    }
    windows.openSkillList();
    windows.openNewCharacterDialog();
    windows.openCharacter(QStringLiteral("/a/b.fcd"));
    windows.openUpdater();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("0:"), QStringLiteral("1:"), QStringLiteral("2:/a/b.fcd"),
                                  QStringLiteral("3:")}));

    for (size_t i = 0; i < std::size(kinds); ++i) {
        // Restores each saved factory under the kind it was taken from.
        setWindowFactory(kinds[i], previous[i]);
    }
}
