// The start-up run without a window: a host that records what it is told and answers its
// questions, against the demo service on loopback.
#include "StartTestFixture.h"

#include "data/Catalogue.h"
#include "data/RunState.h"
#include "network/core/HttpClient.h"
#include "startup/core/StartupRun.h"

#include <QScopeGuard>
#include <QStringList>
#include <QTimer>

#include <functional>

using namespace bvt;
using bvt::test::StartTest;

namespace {

// Stands in for the window: every call is recorded in the public fields below for the tests to
// check afterwards. inform, warn and both questions append their text to boxes, so boxes holds
// every message box in the order shown. askOkCancel answers with acceptRecovery, and askRetryEnd
// always answers false.
class RecordingHost final : public StartupRunHost {
public:
    void showStatus(const char *textKey) override
    {
        statuses << QString::fromLatin1(textKey);
        // The hook runs after the key is recorded, so a test can act at a chosen step from inside
        // the run, for example ending it.
        if (onStatus)
            onStatus(QString::fromLatin1(textKey));
    }
    void serviceEvents() override { ++serviced; }
    void showDressedWindow() override { shown = true; }
    void installFont(const QString &path) override { font = path; }
    void inform(const QString &text) override { boxes << text; }
    void warn(const QString &text) override { boxes << text; }
    bool askOkCancel(const QString &text) override
    {
        boxes << text;
        return acceptRecovery;
    }
    bool askRetryEnd(const QString &text) override
    {
        boxes << text;
        return false;
    }
    // Progress is bracketed by 0 at the start and -1 at the end, so a full recovery reads 0, the
    // reported percentages, then -1.
    void recoveryStarted() override { progress << 0; }
    void recoveryProgress(int percent) override { progress << percent; }
    void recoveryEnded() override { progress << -1; }
    void startUpdater() override { updaterStarted = true; }

    std::function<void(const QString &)> onStatus;
    // False by default, so the recovery offer is declined unless a test sets it.
    bool acceptRecovery = false;
    QStringList statuses;
    QStringList boxes;
    QList<int> progress;
    QString font;
    int serviced = 0;
    bool shown = false;
    bool updaterStarted = false;
};

// Each test builds its StartupRun from these two members, and the fixture supplies the demo
// service and the helpers for installing, requests and faults.
class StartupRunTest : public StartTest {
protected:
    HttpClient client;
    RecordingHost host;
};

} // namespace

TEST_F(StartupRunTest, ACompleteInstallationRunsEveryStepAndIsReady)
{
    installProgram();
    StartupRun run({}, client, host);
    // With the program installed, the run must end Ready, dress the window, load the lists and a
    // font, and show no box at all.
    EXPECT_EQ(run.run(), StartupRun::Outcome::Ready);
    EXPECT_TRUE(host.shown);
    EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ListsLoaded());
    EXPECT_FALSE(runState().NeedsUpdate);
    EXPECT_FALSE(host.font.isEmpty());
    // The steps in the order the window shows them.
    const QStringList expected = {QStringLiteral("CreatingFolders"), QStringLiteral("DeletingTempFiles"),
                                  QStringLiteral("CheckInternet"), QStringLiteral("CheckUpdates"),
                                  QStringLiteral("CheckFiles")};
    ASSERT_GE(host.statuses.size(), expected.size());
    EXPECT_EQ(host.statuses.mid(0, expected.size()), expected);
    EXPECT_EQ(host.statuses.constLast(), QStringLiteral("LoadingFonts"));
    // serviceEvents must be called at least once per status shown, so the window stays responsive
    // between steps.
    EXPECT_GT(host.serviced, host.statuses.size() - 1) << "events are serviced at every step";
}

TEST_F(StartupRunTest, EndingTheStartAtTheVersionCheckFetchesNoListAndOpensNothing)
{
    installProgram();
    StartupRun run({}, client, host);
    // Captures run by reference; calling end() while CheckUpdates is shown stops the run at that
    // step, before any list is fetched.
    host.onStatus = [&](const QString &key) {
        if (key == QLatin1String("CheckUpdates"))
            run.end();
    };
    EXPECT_EQ(run.run(), StartupRun::Outcome::Abandoned);
    EXPECT_TRUE(host.boxes.isEmpty()) << "an ended start reports no failure";
    EXPECT_TRUE(requested().filter(QStringLiteral("list.php")).isEmpty())
        << requested().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(host.statuses.contains(QStringLiteral("CheckFiles")));
}

TEST_F(StartupRunTest, AFolderWithoutDesignOffersTheRecoveryAndADeclineEndsIt)
{
    // Without installProgram the folder has no design. The one box is the recovery offer, which is
    // declined, so no progress, requests or updater follow.
    StartupRun run({}, client, host);
    EXPECT_EQ(run.run(), StartupRun::Outcome::Ended);
    EXPECT_FALSE(host.shown) << "without a design the start window stays undressed";
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_TRUE(host.progress.isEmpty());
    EXPECT_TRUE(requested().isEmpty()) << requested().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(host.updaterStarted);
}

TEST_F(StartupRunTest, AnAcceptedRecoveryFetchesTheFilesWithProgressAndStartsTheUpdater)
{
    host.acceptRecovery = true;
    StartupRun run({}, client, host);
    EXPECT_EQ(run.run(), StartupRun::Outcome::Ended);
    EXPECT_TRUE(host.updaterStarted);
    // The 0 and -1 come from recoveryStarted and recoveryEnded; the values between are what
    // recoveryProgress reported while the files were fetched.
    EXPECT_EQ(host.progress, (QList<int>{0, 10, 20, 40, 60, 80, 100, -1}));
    EXPECT_TRUE(requested().contains(QStringLiteral("updates/update.exe")))
        << requested().join(QLatin1Char(' ')).toStdString();
}

TEST_F(StartupRunTest, ACanceledRecoveryNamesWhatIsMissingAndStartsNothing)
{
    host.acceptRecovery = true;
    StartupRun run({}, client, host);
    // "Abbrechen" while the first list comes a byte at a time.
    const QByteArray first = "/bvt/" + recoveryListFiles().constFirst().path.toLatin1().split('?').constFirst();
    server().setFault(first, tool::ServerFault::inPieces(1, 500));
    // Clears the fault even when an assertion leaves the test early, so later tests see an
    // unfaulted server.
    const auto restore = qScopeGuard([] { server().clearFaults(); });
    // Fires while the first list is still arriving in pieces, so the cancel lands in the middle of
    // that download.
    QTimer::singleShot(300, [&] { run.cancelRecovery(); });
    EXPECT_EQ(run.run(), StartupRun::Outcome::Ended);
    EXPECT_FALSE(host.updaterStarted);
    ASSERT_EQ(host.boxes.size(), 2) << "the offer, then the failure box";
    EXPECT_TRUE(host.boxes.constLast().contains(recoveryListFiles().constFirst().target))
        << host.boxes.constLast().toStdString();
    // Only the interrupted request reached the server; cancelling stops the remaining files from
    // being fetched.
    EXPECT_EQ(server().requests().size(), 1) << "nothing more was fetched";
}
