// The recovery: without a usable design or language file the start-up offers to fetch them,
// fetches them with the restart program under a progress window and hands over to update.exe.
#include "StartTestFixture.h"

#include "mainwindow/gui/mMain.h"
#include "platform/core/TextCodec.h"
#include "network/core/HttpClient.h"
#include "platform/core/OnlineCheck.h"
#include "platform/gui/ProgressWindow.h"
#include "presentation/core/Language.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "startup/core/StartupChecks.h"
#include "startup/core/StartupSequence.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimer>

#include <functional>

using namespace bvt;
using bvt::test::StartTest;

namespace {

// Watches the program's windows: which were shown, and each position of the progress window
// together with the last request the service had answered at that moment.
class WindowWatch : public QObject {
public:
    // One value of the progress bar, the last request answered at that moment and the HTTP
    // client's read time-out then.
    struct Step {
        int percent;
        QString lastRequest;
        int readTimeout;
    };

    // Installed as an application-wide event filter, so it sees the Show events of every widget;
    // the destructor removes it so that later tests are not watched.
    explicit WindowWatch(std::function<QString()> lastRequest = {}) : m_lastRequest(std::move(lastRequest))
    {
        qApp->installEventFilter(this);
    }
    ~WindowWatch() override { qApp->removeEventFilter(this); }

    QStringList shownWindows;
    QList<Step> steps;
    QString progressCaption;
    QString progressText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        // Only top-level widgets are recorded, by objectName; for a ProgressWindow, its caption
        // and text are kept and each change of its bar's value appends a Step.
        if (event->type() == QEvent::Show && window && window->isWindow()) {
            shownWindows << window->objectName();
            if (auto *progress = qobject_cast<ProgressWindow *>(window)) {
                progressCaption = progress->caption();
                progressText = progress->text();
                connect(progress->bar(), &QProgressBar::valueChanged, this, [this](int percent) {
                    // The time-out is read from theWindow<TStart>() at each step; without a
                    // lastRequest function the request stays empty.
                    steps.append({percent, m_lastRequest ? m_lastRequest() : QString(),
                                  theWindow<TStart>()->HTTP->readTimeout()});
                });
            }
        }
        // Returning false passes every event on, so the watch only observes.
        return false;
    }

private:
    std::function<QString()> m_lastRequest;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names of a section of the design list (entries 0 to Info).
QList<QByteArray> listedNames(const TMemIniFile &graphics, const char *section)
{
    QList<QByteArray> names;
    // Info is read on each turn; entries run from 0 to Info inclusive, a missing entry gives an
    // empty name, and a negative Info gives an empty list.
    for (int i = 0; i <= graphics.ReadInteger(section, "Info", 0); ++i)
        names << graphics.ReadString(section, QByteArray::number(i), "");
    return names;
}

class StartRecovery : public StartTest {};

} // namespace

// Once the offer is accepted, the start is expected to stay unstarted, go offline, fetch the
// lists, update.exe and its signature, then every design and font file, and finally start
// update.exe and end.
TEST_F(StartRecovery, FetchesDesignLanguageAndRestartProgramThenHandsOverToIt)
{
    Dialogs::queueAnswer(true);
    // value() gives an empty string while nothing has been requested yet.
    WindowWatch watch([] { return requested().value(requested().size() - 1); });
    const auto start = startProgram();

    EXPECT_FALSE(start->started());
    EXPECT_EQ(theWindow<TMain>(), nullptr);
    ASSERT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::ErrorOkCancel});
    EXPECT_EQ(boxTexts().first(), recoveryOfferText());
    EXPECT_TRUE(IsOffline());

    // The lists, then the restart program (checked against its signature), then the design and font files.
    const auto graphics = OpenDataIni(folder.path(QStringLiteral("res/graphics.txt")));
    const QList<QByteArray> design = listedNames(*graphics, "Design");
    const QList<QByteArray> font = listedNames(*graphics, "Font");
    // The installed list has to name as many files as the served package holds, so the expected
    // requests cover every file.
    ASSERT_EQ(design.size(), packed().designFiles);
    ASSERT_EQ(font.size(), packed().fontFiles);
    QStringList expected;
    for (const ServiceFile &list : recoveryListFiles())
        expected << list.path;
    expected << QStringLiteral("updates/update.exe") << QStringLiteral("updates/update.exe.sig");
    // Design names come before font names, each in list order; requested() has to match this order
    // exactly.
    for (const QByteArray &name : design + font)
        expected << designFilePath(name);
    EXPECT_EQ(requested(), expected);
    for (const QByteArray &name : design + font)
        EXPECT_EQ(readFile(folder.path(QStringLiteral("gfx/design/")) + fromAnsi(name)),
                  readFile(served(QStringLiteral("bvt/design/")) + fromAnsi(name)))
            << name.constData();

    // The progress window after each step, with the list read time-out.
    EXPECT_EQ(watch.progressCaption, QStringLiteral("Brevant loading..."));
    EXPECT_EQ(watch.progressText, QString::fromUtf8("Hole benötigte Dateien, bitte warten ..."));
    // Worked mapping with three lists: 10 after list 0, 20 after list 1, 40 after list 2, 60 after
    // update.exe.sig (index 4), 80 after the last design file and 100 after the last font file.
    const QList<int> percents = {10, 20, 40, 60, 80, 100};
    const QStringList lastRequests = {expected[0],
                                      expected[1],
                                      expected[2],
                                      expected[4],
                                      designFilePath(design.constLast()),
                                      designFilePath(font.constLast())};
    ASSERT_EQ(watch.steps.size(), percents.size());
    for (int i = 0; i < percents.size(); ++i) {
        EXPECT_EQ(watch.steps[i].percent, percents[i]);
        EXPECT_EQ(watch.steps[i].lastRequest, lastRequests[i]) << percents[i];
        // Every step is expected while the read time-out is 10000 ms.
        EXPECT_EQ(watch.steps[i].readTimeout, 10000);
    }
    EXPECT_FALSE(start->JvProgressDialog->isVisible());
    // Only the progress window was shown, never the start window.
    EXPECT_EQ(watch.shownWindows, QStringList{QStringLiteral("ProgressWindow")});

    // The restart program is the signed one from the service, and it can run.
    const QString updater = folder.path(QStringLiteral("update.exe"));
    EXPECT_EQ(readFile(updater), readFile(served(QStringLiteral("bvt/updates/update.exe"))));
    // The downloaded file has to be executable for StartProgram to run it.
    EXPECT_TRUE(QFileInfo(updater).isExecutable());
    ASSERT_EQ(desktopActions(), (QList<Desktop::Action>{Desktop::Action::StartProgram, Desktop::Action::EndProgram}));
    // Canonical paths are compared, so different spellings of the same file still match.
    EXPECT_EQ(QFileInfo(Desktop::records()[0].argument).canonicalFilePath(), QFileInfo(updater).canonicalFilePath());

    // The next start finds a usable design and language file.
    EXPECT_TRUE(designAndLanguageCheck());
}

// Declining the offer ends the program with no request, no list, no update.exe and no window
// shown.
TEST_F(StartRecovery, CancelEndsTheProgramWithoutFetching)
{
    Dialogs::queueAnswer(false);
    WindowWatch watch;
    const auto start = startProgram();
    EXPECT_FALSE(start->started());
    EXPECT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::ErrorOkCancel});
    EXPECT_TRUE(requested().isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("res/graphics.txt")));
    EXPECT_FALSE(folder.exists(QStringLiteral("update.exe")));
    EXPECT_TRUE(watch.shownWindows.isEmpty());
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
    // The folders were made before the check's result was looked at.
    EXPECT_TRUE(folder.exists(QStringLiteral("gfx/skills")));
}

TEST_F(StartRecovery, MissingFontWithoutConnectionCannotRun)
{
    installProgram();
    const auto graphics = OpenDataIni(folder.path(QStringLiteral("res/graphics.txt")));
    const QList<QByteArray> font = listedNames(*graphics, "Font");
    ASSERT_FALSE(font.isEmpty());
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/design/")) + fromAnsi(font.first())));
    // With one font file gone the design check fails; with the online override off, no download is
    // offered.
    bvt::testing::setOnlineOverride(false);

    WindowWatch watch;
    const auto start = startProgram();
    EXPECT_FALSE(start->started());
    ASSERT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::Error});
    // Only a plain Error box with cannotRunText is expected, followed by EndProgram and no
    // request.
    EXPECT_EQ(boxTexts().first(), cannotRunText());
    EXPECT_TRUE(requested().isEmpty());
    EXPECT_TRUE(watch.shownWindows.isEmpty());
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
}

TEST_F(StartRecovery, FilesThatCannotBeFetchedAreNamedAndTheUserMayTryAgainOrEnd)
{
    const auto graphics = OpenDataIni(served(QStringLiteral("bvt/updates/graphiclist.php")));
    const QByteArray design = listedNames(*graphics, "Design").constFirst();
    // The service answers 503 for the first design file only; the answers queued below agree to
    // fetch, retry once and then end.
    server().setFault("/bvt/design/" + design, tool::ServerFault::answering(503));
    Dialogs::queueAnswer(true);  // fetch them
    Dialogs::queueAnswer(true);  // Wiederholen
    Dialogs::queueAnswer(false); // Beenden
    const auto start = startProgram();

    EXPECT_FALSE(start->started());
    ASSERT_EQ(boxKinds(), (QList<Dialogs::Kind>{Dialogs::Kind::ErrorOkCancel, Dialogs::Kind::ErrorRetryEnd,
                                                Dialogs::Kind::ErrorRetryEnd}));
    const QString failed = recoveryFailedText({QStringLiteral("gfx/design/") + fromAnsi(design)});
    // mid(1) skips the offer box; both failure boxes carry the same text, naming the file by its
    // local path.
    EXPECT_EQ(boxTexts().mid(1), QStringList(2, failed));
    EXPECT_TRUE(failed.contains(QStringLiteral("Wiederholen")) && failed.contains(QStringLiteral("Beenden")));
    // Tried twice; update.exe is not started on an incomplete installation.
    EXPECT_EQ(requested().count(designFilePath(design)), 2);
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
}

TEST_F(StartRecovery, WithoutAServiceEveryFileIsNamedAndNothingIsStarted)
{
    // A port where nobody listens.
    QTcpServer closed;
    // Binding to port 0 gets a free port; closing it straight away leaves a port that refuses
    // connections, so every download through BVT_TOOLS_URL fails.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/bvt/").arg(closed.serverPort());
    closed.close();
    const test::ScopedEnv tools("BVT_TOOLS_URL", nowhere);
    Dialogs::queueAnswer(true);
    const auto start = startProgram();

    EXPECT_FALSE(start->started());
    ASSERT_EQ(boxKinds(), (QList<Dialogs::Kind>{Dialogs::Kind::ErrorOkCancel, Dialogs::Kind::ErrorRetryEnd}));
    // Only the three lists and update.exe are named, by their local paths, with no design file
    // among them.
    EXPECT_EQ(boxTexts().at(1),
              recoveryFailedText({QStringLiteral("res/graphics.txt"), QStringLiteral("res/backgrounds.txt"),
                                  QStringLiteral("res/languages.txt"), QStringLiteral("update.exe")}));
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
}

TEST_F(StartRecovery, APictureOfTheMapThatTheStandardDesignLacksIsFetched)
{
    installProgram();
    // A picture of the main window, missing, and named by no design list: the map alone names it.
    const QString picture = QStringLiteral("button_skin.jpg");
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/design/")) + picture));
    const QString servedList = served(QStringLiteral("bvt/updates/graphiclist.php"));
    const QByteArray listBefore = readFile(servedList);
    // Writes the served list back at the end of the test, so the edit made below does not outlive
    // it.
    const auto restoreList = qScopeGuard([&] {
        QFile file(servedList);
        if (file.open(QIODevice::WriteOnly))
            file.write(listBefore);
    });
    // Both the served and the installed graphics lists have every entry naming the picture
    // emptied, so no list names it.
    for (const QString &list : {servedList, folder.path(QStringLiteral("res/graphics.txt"))}) {
        auto graphics = OpenDataIni(list);
        const int last = graphics->ReadInteger("Design", "Info", 0);
        for (int i = 0; i <= last; ++i)
            if (graphics->ReadString("Design", QByteArray::number(i), "") == picture.toLatin1())
                graphics->WriteString("Design", QByteArray::number(i), "");
        graphics->UpdateFile();
    }
    // The check has to fail before the start, which shows that the missing picture alone is
    // noticed.
    ASSERT_FALSE(designAndLanguageCheck());

    Dialogs::queueAnswer(true);
    const auto start = startProgram();
    EXPECT_FALSE(start->started());
    EXPECT_EQ(boxKinds(), QList<Dialogs::Kind>{Dialogs::Kind::ErrorOkCancel});
    EXPECT_TRUE(requested().contains(designFilePath(picture.toLatin1())));
    EXPECT_EQ(readFile(folder.path(QStringLiteral("gfx/design/")) + picture),
              readFile(served(QStringLiteral("bvt/design/")) + picture));
    EXPECT_EQ(desktopActions(), (QList<Desktop::Action>{Desktop::Action::StartProgram, Desktop::Action::EndProgram}));
    // The next start finds the design complete.
    EXPECT_TRUE(designAndLanguageCheck());
}

// A service that sends the first list a byte at a time: no read time-out ever ends the transfer.
// The user ends the recovery in its progress window, by its button or by closing it.
TEST_F(StartRecovery, TheProgressWindowEndsAHangingRecoveryAtOnceAndTheFailureBoxFollows)
{
    const ServiceFile first = recoveryListFiles().constFirst();
    // The fault is set on the service path with the query string cut off after '?'.
    const QByteArray hanging = "/bvt/" + first.path.toLatin1().split('?').constFirst();
    const struct {
        const char *how;
        std::function<void(ProgressWindow *)> end;
    } ways[] = {
        {"Abbrechen", [](ProgressWindow *window) { window->cancelButton()->click(); }},
        {"closing the window", [](ProgressWindow *window) { window->close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        server().clearRequests();
        server().setFault(hanging, tool::ServerFault::inPieces(1, 500));
        Dialogs::clearRecords();
        Dialogs::queueAnswer(true);  // fetch them
        Dialogs::queueAnswer(false); // Beenden
        bool ended = false;
        // Once the first list is under way and its progress window is up.
        QTimer press;
        // Polls every 50 ms while startProgram runs; it acts only once the progress window is
        // visible and the service has had a request, and ended keeps it from acting twice.
        press.setInterval(50);
        QObject::connect(&press, &QTimer::timeout, [&] {
            TStart *starting = theWindow<TStart>();
            if (ended || !starting || !starting->JvProgressDialog->isVisible() || server().requests().isEmpty())
                return;
            // The cancel button has to be visible whenever the window is up.
            ASSERT_TRUE(starting->JvProgressDialog->cancelButton()->isVisible());
            ended = true;
            way.end(starting->JvProgressDialog);
        });
        press.start();
        const auto start = startProgram();
        press.stop();

        EXPECT_TRUE(ended) << "the progress window never showed";
        EXPECT_FALSE(start->started());
        ASSERT_EQ(boxKinds(), (QList<Dialogs::Kind>{Dialogs::Kind::ErrorOkCancel, Dialogs::Kind::ErrorRetryEnd}));
        EXPECT_EQ(boxTexts().at(1), recoveryFailedText({first.target}));
        // The first list is the only request, so nothing is fetched after the end.
        EXPECT_EQ(requested(), QStringList{first.path}) << "nothing more is fetched after the end";
        EXPECT_FALSE(start->JvProgressDialog->isVisible());
        EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
        EXPECT_FALSE(folder.exists(QStringLiteral("update.exe")));
        // Faults and desktop records are cleared so that the second way starts with no records
        // left from the first.
        server().clearFaults();
        Desktop::clearRecords();
    }
}

// Nobody at the screen: the recovery's time limit ends the hanging transfer the same way.
TEST_F(StartRecovery, ATimeLimitEndsARecoveryThatHangs)
{
    const ServiceFile first = recoveryListFiles().constFirst();
    server().setFault("/bvt/" + first.path.toLatin1().split('?').constFirst(), tool::ServerFault::inPieces(1, 500));
    // A 1500 ms limit for each round; the guard sets it back to 0 after the test.
    TStart::setRecoveryTimeLimit(1500);
    const auto restoreLimit = qScopeGuard([] { TStart::setRecoveryTimeLimit(0); });
    Dialogs::queueAnswer(true);  // fetch them
    Dialogs::queueAnswer(true);  // Wiederholen: a new round with its own limit
    Dialogs::queueAnswer(false); // Beenden
    const auto start = startProgram();

    EXPECT_FALSE(start->started());
    ASSERT_EQ(boxKinds(), (QList<Dialogs::Kind>{Dialogs::Kind::ErrorOkCancel, Dialogs::Kind::ErrorRetryEnd,
                                                Dialogs::Kind::ErrorRetryEnd}));
    EXPECT_EQ(boxTexts().at(1), recoveryFailedText({first.target}));
    // The first list is requested twice, once in each round, and both rounds are ended by the
    // limit.
    EXPECT_EQ(requested(), QStringList(2, first.path));
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
}
