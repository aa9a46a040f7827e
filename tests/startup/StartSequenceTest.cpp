// The start-up sequence against the demo service on loopback: the order of its steps, its
// requests, its messages, its options and the windows it ends with.
#include "StartTestFixture.h"

#include "network/core/ReleaseManifest.h"

#include "mainwindow/gui/mMain.h"
#include "platform/core/TextCodec.h"
#include "network/core/HttpClient.h"
#include "platform/core/OnlineCheck.h"
#include "platform/gui/PictureControl.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "startup/core/StartupSequence.h"
#include "support/GuiTestTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace bvt;
using bvt::test::StartTest;

namespace {

// Looks at the start window each time the start-up handles events, and keeps every change.
class StartWatch {
public:
    // One snapshot of the start window: the status label's text and the read time-out of its HTTP
    // client at that moment. Equality is defaulted so that look() can tell an unchanged snapshot
    // from a new one.
    struct Sample {
        QString status;
        int readTimeout;
        bool operator==(const Sample &) const = default;
    };

    // A zero-interval timer fires whenever the event loop runs. The start-up is sampled each time
    // it processes events, even though it is still inside the TStart constructor. onEvents runs
    // after every sample, which lets a test act on the window mid-sequence.
    explicit StartWatch(std::function<void()> onEvents = {}) : m_onEvents(std::move(onEvents))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(0);
    }

    // Until the start window exists there is nothing to read. seenVisible latches once and is
    // never reset. A sample is appended only when it differs from the last one, so long stretches
    // without change leave a single entry.
    void look()
    {
        if (!theWindow<TStart>())
            return;
        if (theWindow<TStart>()->isVisible())
            m_seenVisible = true;
        // Both values are read at the same time, so each time-out recorded is tied to the status
        // that was showing.
        const Sample sample{theWindow<TStart>()->LbStatus->text(), theWindow<TStart>()->HTTP->readTimeout()};
        if (m_samples.isEmpty() || m_samples.constLast() != sample)
            m_samples << sample;
        if (m_onEvents)
            m_onEvents();
    }

    // Drops empty texts and repeats that follow each other. A status that stays while only the
    // time-out changes counts once. A status that comes back after another one, as CheckFiles
    // does, counts again.
    QStringList statuses() const
    {
        QStringList texts;
        for (const Sample &s : m_samples)
            if (!s.status.isEmpty() && (texts.isEmpty() || texts.constLast() != s.status))
                texts << s.status;
        return texts;
    }
    // Gathers the distinct time-outs over every sample with this status, in the order first seen.
    // All stretches of a status that returns are gathered, not just the first.
    QList<int> timeoutsDuring(const QString &status) const
    {
        QList<int> timeouts;
        for (const Sample &s : m_samples)
            if (s.status == status && !timeouts.contains(s.readTimeout))
                timeouts << s.readTimeout;
        return timeouts;
    }
    bool seenVisible() const { return m_seenVisible; }

private:
    // The timer lives as long as the watch, so sampling stops when the watch goes out of scope.
    QTimer m_timer;
    std::function<void()> m_onEvents;
    QList<Sample> m_samples;
    bool m_seenVisible = false;
};

// The translated text for a key, converted with fromAnsi so it compares with the label's QString.
QString text(const char *key) { return fromAnsi(GetText(key)); }

// The signed release manifest and its signature, asked first.
QStringList manifestRequests() { return {releaseManifestPath(), releaseManifestPath() + QStringLiteral(".sig")}; }

// The list paths in the order listFiles() gives them, matching request paths once the fixture
// strips the leading /bvt/.
QStringList listRequests()
{
    QStringList paths;
    for (const ServiceFile &list : listFiles())
        paths << list.path;
    return paths;
}

} // namespace

TEST_F(StartTest, CompleteInstallationOnlineRefreshesTheListsAndOpensTheMainWindowOnly)
{
    // A leftover file and a leftover folder in tmp. The assertions at the end expect the file to
    // be deleted and the folder kept.
    installProgram();
    folder.writeRaw(QStringLiteral("tmp/left.dat"), "old");
    QDir().mkpath(folder.path(QStringLiteral("tmp/kept")));

    // The watch must exist before startProgram. The whole sequence runs inside the TStart
    // constructor, so a watch made afterwards would only see the finished state.
    StartWatch watch;
    const auto start = startProgram();

    ASSERT_TRUE(start->started());
    ASSERT_NE(start->mainWindow(), nullptr);
    EXPECT_EQ(theWindow<TMain>(), start->mainWindow());
    EXPECT_TRUE(theWindow<TMain>()->isVisible());
    EXPECT_EQ(TMain::windowOpener(), &start->windows());
    // No factory window was asked for: no skill list, name dialog, character or updater.
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(Dialogs::shown().isEmpty()) << boxTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(desktopActions().contains(Desktop::Action::Alert));
    EXPECT_FALSE(desktopActions().contains(Desktop::Action::EndProgram));

    // The signed release manifest, the version request with the installed version and the
    // machine, then the seven lists in order.
    const QStringList expected = manifestRequests() + QStringList{versionCheckPath(1, GetMachineId())} + listRequests();
    // The count is 2 manifest requests, 1 version check and the lists. The version check's path
    // carries the installed version 1 and the machine id.
    EXPECT_EQ(requested(), expected);
    // The version check is the third request, index 2, after the manifest and its signature.
    EXPECT_TRUE(requested().value(2).startsWith(QStringLiteral("updates/version.php?v=1&u=")));
    EXPECT_FALSE(runState().Offline);
    EXPECT_FALSE(runState().NeedsUpdate);
    EXPECT_TRUE(ListsLoaded());
    // The catalogue holds exactly the number of skills the packing step produced.
    EXPECT_EQ(catalogue().rowCount(), packed().skills);

    // Every status in order; the lists come with the longer read time-out, which is then restored.
    const QStringList statuses = {text("CreatingFolders"), text("DeletingTempFiles"), text("CheckInternet"),
                                  text("CheckUpdates"),    text("CheckFiles"),        text("LoadingSkills"),
                                  text("LoadingClasses"),  text("LoadingAttributes"), text("LoadingChapters"),
                                  text("CheckFiles"),      text("LoadingFonts")};
    // A missing key would give an empty text, and statuses() drops empty texts. That would shift
    // the comparison below, so this check guards against it.
    EXPECT_FALSE(statuses.contains(QString()));
    // CheckFiles appears twice: once before the lists are loaded and once after them, before the
    // fonts.
    EXPECT_EQ(watch.statuses(), statuses);
    // While the lists load, the read time-out is 10000. The version check runs with 5000 only, and
    // the client is left back at 5000 at the end.
    EXPECT_TRUE(watch.timeoutsDuring(text("CheckFiles")).contains(10000));
    EXPECT_EQ(watch.timeoutsDuring(text("CheckUpdates")), QList<int>{5000});
    EXPECT_EQ(start->HTTP->readTimeout(), 5000);

    // Shown while starting, hidden afterwards, under the program's title.
    EXPECT_TRUE(watch.seenVisible());
    // Visible at some sampled moment, yet hidden once the constructor has returned.
    EXPECT_FALSE(start->isVisible());
    EXPECT_EQ(Desktop::programTitle(), QStringLiteral("Brevant"));

    // The temporary files of an earlier run are gone; the version answer is new.
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/left.dat")));
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/kept")));
    // tmp/info.txt was written during this run, since the old tmp file was deleted before any
    // request.
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/info.txt")));
}

TEST_F(StartTest, StartWindowIsDressedAndCentred)
{
    installProgram();
    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    EXPECT_EQ(start->objectName(), QStringLiteral("Start"));
    EXPECT_EQ(start->windowTitle(), QStringLiteral("Brevant loading..."));
    EXPECT_EQ(start->size(), QSize(345, 150));
    EXPECT_TRUE(start->windowFlags() & Qt::FramelessWindowHint);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Centred by integer halves. For a 1920×1080 screen: x = 960 − 172 = 788 and y = 540 − 75 =
    // 465.
    EXPECT_EQ(start->pos(), QPoint(screen.width() / 2 - 345 / 2, screen.height() / 2 - 150 / 2));
    EXPECT_EQ(start->LbStatus->pos(), QPoint(144, 8));
    EXPECT_EQ(start->ImClose->geometry(), QRect(312, 8, 22, 22));
    EXPECT_EQ(start->ImMinimize->geometry(), QRect(288, 8, 22, 22));
    const QString design = folder.path(QStringLiteral("gfx/design/"));
    EXPECT_EQ(start->ImBackground->picturePath(), design + QStringLiteral("form_start.jpg"));
    EXPECT_EQ(start->ImClose->picturePath(), design + QStringLiteral("button_close.jpg"));
    EXPECT_EQ(start->ImMinimize->picturePath(), design + QStringLiteral("button_minimize.jpg"));
    EXPECT_TRUE(start->LbStatus->autoFillBackground()); // the style colours
    // With -offline the label still ends on the last status of the sequence, the font loading.
    EXPECT_EQ(start->LbStatus->text(), text("LoadingFonts"));
}

TEST_F(StartTest, OfflineOptionAsksNothingAndShowsNoMessage)
{
    installProgram();
    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    EXPECT_TRUE(requested().isEmpty()) << requested().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_TRUE(IsOffline());
    EXPECT_TRUE(opened.isEmpty());
    // Offline, the update button of the main window stays disabled.
    EXPECT_FALSE(theWindow<TMain>()->BtUpdate->isEnabled());
}

TEST_F(StartTest, OptionsInOtherCaseOrTenthPlaceAreIgnored)
{
    installProgram();
    // Other-case options go at positions 0 and 1, fillers x2 to x8 at positions 2 to 8. The
    // lower-case options then sit at 9 and 10, beyond the first nine arguments.
    QStringList arguments = {QStringLiteral("-OFFLINE"), QStringLiteral("-Raw")};
    for (int i = 2; i < 9; ++i)
        arguments << QStringLiteral("x%1").arg(i);
    arguments << QStringLiteral("-offline") << QStringLiteral("-raw");
    ASSERT_EQ(arguments.indexOf(QStringLiteral("-offline")), 9);

    const auto start = startProgram(arguments);
    ASSERT_TRUE(start->started());
    EXPECT_FALSE(runState().RawMode);
    EXPECT_FALSE(IsOffline());
    // Neither option took effect. So the start-up went online and made all 10 requests: 2 for the
    // manifest, 1 version check and 7 lists.
    EXPECT_EQ(requested().size(), 10);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(StartTest, CharacterFileAsFirstArgumentAndRawModeBothTakeEffect)
{
    // With true, the data files are stored as plain INI text, which only raw mode can read.
    installProgram(true);
    folder.writeRaw(QStringLiteral("Held.fcd"), "[Info]\nName=Held\n");
    const QString file = folder.path(QStringLiteral("Held.fcd"));

    const auto start = startProgram({file, QStringLiteral("-raw"), QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    EXPECT_TRUE(runState().RawMode);
    EXPECT_TRUE(ListsLoaded()); // the plain lists were read as plain text
    EXPECT_EQ(theWindow<TMain>()->OpenFiles, QStringList{file});
    // The character factory got the file as its path, so the editor was asked to open it.
    EXPECT_EQ(opened, QStringList{QStringLiteral("character ") + file});
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(StartTest, MissingSkillPictureOpensTheUpdaterAfterAlerting)
{
    installProgram();
    const QStringList pictures = QDir(folder.path(QStringLiteral("gfx/skills"))).entryList(QDir::Files);
    ASSERT_FALSE(pictures.isEmpty());
    // Removing one skill picture is enough to make the installation incomplete.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/")) + pictures.first()));
    folder.writeRaw(QStringLiteral("Held.fcd"), "[Info]\n");

    const auto start = startProgram({folder.path(QStringLiteral("Held.fcd")), QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    EXPECT_TRUE(runState().NeedsUpdate);
    EXPECT_TRUE(ListsLoaded());
    // Not ready: the updater instead of the editor.
    EXPECT_EQ(opened, QStringList{QStringLiteral("updates")});
    EXPECT_TRUE(theWindow<TMain>()->OpenFiles.isEmpty());
    ASSERT_EQ(Desktop::records().size(), 1);
    EXPECT_EQ(Desktop::records()[0].action, Desktop::Action::Alert);
    // Exactly one desktop record: an alert on the main window, recorded before the updater opens.
    EXPECT_EQ(Desktop::records()[0].argument, QStringLiteral("Main"));
}

TEST_F(StartTest, RecoveredFolderOnlineFetchesTheListsAndAsksForTheUpdate)
{
    // What the recovery leaves: no catalogue, no pictures, no installed versions.
    installDesignAndLanguage();
    const auto start = startProgram();
    ASSERT_TRUE(start->started());
    // The version check carries 0 here, since no installed version exists. The lists are still
    // fetched.
    EXPECT_EQ(requested(), manifestRequests() + QStringList{versionCheckPath(0, GetMachineId())} + listRequests());
    EXPECT_TRUE(ListsLoaded());
    // res/info.txt was created empty: version 0 is below the service's.
    EXPECT_TRUE(folder.exists(QStringLiteral("res/info.txt")));
    EXPECT_EQ(runState().FullVersion, 0);
    EXPECT_EQ(runState().CustomSkins, "standard");
    EXPECT_TRUE(runState().NeedsUpdate);
    EXPECT_EQ(opened, QStringList{QStringLiteral("updates")});
    EXPECT_TRUE(desktopActions().contains(Desktop::Action::Alert));
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(StartTest, UnansweredVersionCheckSwitchesToOfflineWithAMessage)
{
    installProgram();
    // Every request for version.php is answered with status 500, while the manifest requests are
    // still served.
    server().setFault("/bvt/updates/version.php", tool::ServerFault::answering(500));
    const auto start = startProgram();
    ASSERT_TRUE(start->started());
    ASSERT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::Information});
    EXPECT_EQ(boxTexts().first(), noAnswerText());
    EXPECT_TRUE(IsOffline());
    // No lists after the failed version check, and no answer left to compare with.
    ASSERT_EQ(requested().size(), 3);
    EXPECT_EQ(requested().mid(0, 2), manifestRequests());
    EXPECT_TRUE(requested().last().startsWith(QStringLiteral("updates/version.php?")));
    // No answer was stored, so no update need can be derived from it.
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/info.txt")));
    EXPECT_FALSE(runState().NeedsUpdate);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(theWindow<TMain>()->BtUpdate->isEnabled());
}

TEST_F(StartTest, NoConnectionGivesTheMessageEvenWithTheOfflineOption)
{
    // The one test that waits the whole connection wait.
    installProgram();
    // Overrides the online state that SetUp set. The connection check reports no connection even
    // though -offline is also given.
    bvt::testing::setOnlineOverride(false);
    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    EXPECT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::Information});
    EXPECT_EQ(boxTexts().value(0), noConnectionText());
    EXPECT_TRUE(IsOffline());
    // Neither the manifest nor the version is asked for, both because of the option and because
    // there is no connection.
    EXPECT_TRUE(requested().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(StartTest, ErrorInAStepIsShownAndNoWindowOpens)
{
    installProgram();
    // res/info.txt becomes a folder of that name. A step that reads it as a file then fails, and
    // the error message names it.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("res/info.txt"))));
    ASSERT_TRUE(QDir().mkpath(folder.path(QStringLiteral("res/info.txt"))));

    const auto start = startProgram();
    EXPECT_FALSE(start->started());
    EXPECT_EQ(start->mainWindow(), nullptr);
    EXPECT_EQ(theWindow<TMain>(), nullptr);
    EXPECT_FALSE(start->isVisible());
    // Exactly one box, of the error kind. Information boxes about the service would show that a
    // later step had run.
    ASSERT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::Error});
    EXPECT_TRUE(boxTexts().first().contains(QStringLiteral("info.txt"))) << boxTexts().first().toStdString();
    // The sequence stopped at that step: nothing asked of the service, nothing opened; the program ends.
    EXPECT_TRUE(requested().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // The only desktop action is ending the program; no alert and no minimize.
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
}

TEST_F(StartTest, ClosingTheStartWindowWhileStartingEndsTheProgram)
{
    installProgram();
    folder.writeRaw(QStringLiteral("tmp/left.dat"), "old");
    bool clicked = false;
    // Clicks close at the first sample where the start window is visible. The flag keeps the later
    // samples from clicking again.
    StartWatch watch([&] {
        if (!clicked && theWindow<TStart>()->isVisible()) {
            clicked = true;
            test::sendClick(theWindow<TStart>()->ImClose);
        }
    });
    const auto start = startProgram();
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(start->started());
    EXPECT_FALSE(start->isVisible());
    EXPECT_EQ(theWindow<TMain>(), nullptr);
    // Closed as soon as it was shown: nothing after that ran.
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/left.dat")));
    EXPECT_TRUE(requested().isEmpty());
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
}

TEST_F(StartTest, MinimizeButtonMinimizesTheProgram)
{
    installProgram();
    const auto start = startProgram({QStringLiteral("-offline")});
    // Drops the records left by the start-up, so only the click's action is compared.
    seams::clearRecords();
    test::sendClick(start->ImMinimize);
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::Minimize});
}

TEST_F(StartTest, ClosingTheStartWindowEndsAStartUpThatWaitsOnTheService)
{
    installProgram();
    // A byte every half second of the version answer: a read time-out never runs out.
    server().setFault("/bvt/updates/version.php", tool::ServerFault::inPieces(1, 500));
    bool clicked = false;
    QElapsedTimer sinceClick;
    StartWatch watch([&] {
        // Once the answer has begun to trickle.
        if (!clicked && theWindow<TStart>()->isVisible() && theWindow<TStart>()->HTTP->busy()
            && !server().requests().isEmpty()
            && server().requests().last().target.startsWith("/bvt/updates/version.php")) {
            clicked = true;
            sinceClick.start();
            test::sendClick(theWindow<TStart>()->ImClose);
        }
    });
    const auto start = startProgram();
    ASSERT_TRUE(clicked);
    // Ended at once, not when the service is done (minutes) or the transfer's limit (a minute).
    EXPECT_LT(sinceClick.elapsed(), 5000);
    EXPECT_FALSE(start->started());
    EXPECT_EQ(theWindow<TMain>(), nullptr);
    // The requests end at the abandoned version check. It carries the installed version read from
    // runState, and no list request follows.
    EXPECT_EQ(requested(), manifestRequests() + QStringList{versionCheckPath(runState().FullVersion, GetMachineId())});
    // The abandoned check is no failed one: no message about the service.
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
}

TEST_F(StartTest, DesignListEntriesOutsideTheDesignFolderAreSkippedByTheCheck)
{
    installProgram();
    {
        // The block writes the changes and releases the file before the start-up reads it.
        auto graphics = OpenDataIni(folder.path(QStringLiteral("res/graphics.txt")));
        int last = graphics->ReadInteger("Design", "Info", 0);
        // Four entries pointing outside the design folder: a relative climb, an absolute Unix
        // path, a drive path and an empty name. Each is numbered after the current last entry.
        for (const char *name : {"../../outside.jpg", "/etc/hostname", "C:\\design\\x.jpg", ""})
            graphics->WriteString("Design", QByteArray::number(++last), name);
        // A count beyond the entries there are.
        graphics->WriteInteger("Design", "Info", last + 5);
        graphics->WriteString("Font", "Info", "3");
        graphics->UpdateFile();
    }
    const auto start = startProgram({QStringLiteral("-offline")});
    EXPECT_TRUE(start->started());
    // No box at all: the four outside entries and the absent ones were neither checked nor
    // reported as missing.
    EXPECT_TRUE(Dialogs::shown().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(StartTest, ACustomDesignWithoutAllItsPicturesGivesWayToTheStandardOneForTheRun)
{
    installProgram();
    // The custom design "nacht" as the update run leaves it, less one picture of the main window.
    const QDir served(StartTest::served(QStringLiteral("bvt/custom/nacht")));
    // Copies every file of the served nacht design into the program's custom design folder.
    for (const QString &name : served.entryList(QDir::Files)) {
        QFile in(served.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        folder.writeRaw(QStringLiteral("gfx/custom/nacht/") + name, in.readAll());
    }
    // Removing form_main.jpg leaves the design short of one picture of the main window.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/custom/nacht/form_main.jpg"))));
    QDir().mkpath(GetAppDataPath() + QStringLiteral("felsgrund/BVT"));
    {
        auto settings = openSettings();
        settings->WriteString("Settings", "Skin", "nacht");
        settings->UpdateFile();
    }

    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    // One message, naming the design and its missing picture.
    EXPECT_EQ(boxTexts(), QStringList{incompleteDesignText("nacht", {"form_main.jpg"})});
    // For this run the design path falls back to the standard design folder. Both the main window
    // and the start window take their pictures from it.
    EXPECT_EQ(GetDesignPath(), folder.path(QStringLiteral("gfx/design/")));
    EXPECT_EQ(theWindow<TMain>()->ImBackground->picturePath(), folder.path(QStringLiteral("gfx/design/form_main.jpg")));
    EXPECT_EQ(start->ImBackground->picturePath(), folder.path(QStringLiteral("gfx/design/form_start.jpg")));
    // The choice stays stored: the next update run may complete the design.
    EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", ""), QByteArray("nacht"));
}
