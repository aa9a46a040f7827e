// The whole update cycle with the real programs: BVT.exe alone in a program folder fetches its
// design and language from the tool service, restarts through update.exe, offers the update,
// fetches everything and restarts again into a complete installation. Boxes and the updater's
// button are answered as a user would, on a private X server driven by xdotool. The service is
// the sample service, and once more nginx serving the same packed tree (deploy/nginx/).
#include "StartTestFixture.h"
#include "helpers/ProcessTools.h"
#include "helpers/XSession.h"
#include "support/TreeService.h"
#include "support/MissingTool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>
#include <sys/types.h>
#include <unistd.h>

using namespace bvt;
using namespace bvt::test;

namespace {

const QString kMainCaption = QStringLiteral("Brevant - Hauptfenster");
const QString kUpdaterCaption = QStringLiteral("Brevant - Updates");
const QString kRecoveryBoxCaption = QStringLiteral("Fehler");
const QString kNoticeBoxCaption = QStringLiteral("Information");
// Centres of the updater's update button and the main window's close button, inside their windows.
const QPoint kUpdateButton(16 + 153 / 2, 200 + 25 / 2);
const QPoint kMainCloseButton(368 + 11, 8 + 11);

class EndToEndCycle : public StartTest, public ::testing::WithParamInterface<TreeService::Kind> {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                BVT_SKIP_OR_FAIL(tool << " is not installed (scripts/install-deps.sh installs it)");
        }
        if (GetParam() == TreeService::Kind::Nginx) {
            auto nginx = std::make_unique<NginxTreeService>();
            if (const QString why = nginx->unavailable(); !why.isEmpty())
                BVT_SKIP_OR_FAIL(why.toStdString());
            m_service = std::move(nginx);
        }
        StartTest::SetUp();
        m_startTestSetUp = true;
        if (m_service) {
            const QString problem = m_service->start(detail::startService()->tree.path());
            ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            m_service = TreeService::over(server());
        }
        ASSERT_TRUE(m_dir.isValid());
        const QDir base(m_dir.path());
        ASSERT_TRUE(base.mkdir(QStringLiteral("program")));
        ASSERT_TRUE(base.mkdir(QStringLiteral("appdata")));
        ASSERT_TRUE(base.mkdir(QStringLiteral("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QFile::copy(buildPath(QStringLiteral("src/BVT.exe")), program(QStringLiteral("BVT.exe"))));
        const QString problem = m_x.start();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            QFile log(programLog());
            if (log.open(QIODevice::ReadOnly))
                std::cerr << "output of the programs:\n" << log.readAll().toStdString() << "\n";
        }
        // Whatever the cycle left running goes, the programs started from the folder included.
        for (qint64 pid : processesIn(program()))
            ::kill(pid_t(pid), SIGKILL);
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            m_first.waitForFinished(5000);
        }
        m_x.stop();
        m_service.reset();
        if (m_startTestSetUp)
            StartTest::TearDown();
    }

    // What the programs of the cycle wrote to their output.
    QString programLog() const { return m_dir.path() + QStringLiteral("/program.log"); }

    QString program(const QString &relative = {}) const
    {
        return m_dir.path() + QStringLiteral("/program/") + relative;
    }

    void startProgramProcess()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("APPDATA"), m_dir.path() + QStringLiteral("/appdata"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("BVT_TOOLS_URL"), m_service->baseUrl() + QStringLiteral("bvt/"));
        env.insert(QStringLiteral("BVT_SKILLDB_URL"), m_service->baseUrl() + QStringLiteral("skilldb/"));
        m_first.setProcessEnvironment(env);
        m_first.setWorkingDirectory(program());
        // The restarts inherit these; a file, unlike a pipe, stays writable after the first ends.
        m_first.setStandardOutputFile(programLog());
        m_first.setStandardErrorFile(programLog(), QIODevice::Append);
        m_first.start(program(QStringLiteral("BVT.exe")), {});
    }

    // What the service logged, in order.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> all;
        for (const tool::ServedRequest &request : m_service->requests())
            all << request.target;
        return all;
    }
    // The requests from the n-th start that asked for the version (0: the first) on.
    QList<QByteArray> targetsOfVersionCheck(int n) const
    {
        const QList<QByteArray> all = targets();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].startsWith("/bvt/updates/version.php?") && n-- == 0)
                return all.mid(i);
        }
        return {};
    }
    bool anyRequestBelow(const QByteArray &prefix) const
    {
        for (const QByteArray &target : targets())
            if (target.startsWith(prefix))
                return true;
        return false;
    }

    // Every file of the served folder lies, byte for byte, in the program folder's one.
    void expectSameFiles(const QString &servedFolder, const QString &programFolder) const
    {
        SCOPED_TRACE(programFolder.toStdString());
        const QDir source(served(servedFolder));
        int files = 0;
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = source.relativeFilePath(file);
            QFile offered(file);
            QFile installed(program(programFolder + QLatin1Char('/') + relative));
            ASSERT_TRUE(offered.open(QIODevice::ReadOnly));
            EXPECT_TRUE(installed.open(QIODevice::ReadOnly)) << "missing: " << relative.toStdString();
            EXPECT_EQ(installed.readAll(), offered.readAll()) << relative.toStdString();
            ++files;
        }
        EXPECT_GT(files, 0) << "the service offers files in " << servedFolder.toStdString();
    }

    QTemporaryDir m_dir;
    XSession m_x;
    QProcess m_first;
    std::unique_ptr<TreeService> m_service;
    bool m_startTestSetUp = false;
};

} // namespace

TEST_P(EndToEndCycle, RecoversUpdatesAndRestartsIntoACompleteInstallation)
{
    // First start: nothing but the program; the recovery offer is accepted.
    startProgramProcess();
    ASSERT_TRUE(m_first.waitForStarted(5000));
    const qint64 first = m_first.processId();
    ASSERT_FALSE(m_x.waitForWindow(kRecoveryBoxCaption).isEmpty())
        << "no recovery offer" << m_x.serverTrouble().toStdString();
    ASSERT_TRUE(m_x.confirmBox(kRecoveryBoxCaption));
    ASSERT_TRUE(waitUntil([&] { return m_first.state() == QProcess::NotRunning; }, kStepTimeoutMs))
        << "the recovering program does not end";
    EXPECT_EQ(m_first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_first.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(program(QStringLiteral("update.exe"))));
    EXPECT_TRUE(QFileInfo::exists(program(QStringLiteral("res/graphics.txt"))));

    // Second start, through update.exe: pictures are missing, so the updater opens below the main window.
    const QString main = m_x.waitForWindow(kMainCaption);
    ASSERT_FALSE(main.isEmpty()) << "no main window after the recovery" << m_x.serverTrouble().toStdString();
    const qint64 second = m_x.processOf(main);
    EXPECT_NE(second, first) << "the program was started again";
    const QString updater = m_x.waitForWindow(kUpdaterCaption);
    ASSERT_FALSE(updater.isEmpty()) << "the start-up opens no updater";
    // The updater shows before it moves below the main window: wait for the move.
    EXPECT_TRUE(waitUntil([&] { return m_x.position(updater) == m_x.position(main) + QPoint(0, 150); }, kStepTimeoutMs))
        << "the updater is at " << m_x.position(updater).x() << "," << m_x.position(updater).y();
    EXPECT_FALSE(anyRequestBelow("/skilldb/")) << "no picture is fetched before the update run";

    // The button is enabled once the updater has its version answer; until the run starts, click again.
    const QPoint button = m_x.position(updater) + kUpdateButton;
    ASSERT_TRUE(waitUntil(
        [&] {
            m_x.click(button);
            return waitUntil([this] { return anyRequestBelow("/skilldb/images/skills/"); }, 1500);
        },
        kStepTimeoutMs))
        << "the update run does not start";
    ASSERT_FALSE(m_x.waitForWindow(kNoticeBoxCaption).isEmpty()) << "no restart notice";
    ASSERT_TRUE(m_x.confirmBox(kNoticeBoxCaption));
    ASSERT_TRUE(waitUntil([&] { return !processAlive(second); }, kStepTimeoutMs)) << "the updated program does not end";

    // Third start: nothing is missing, only the main window opens.
    const QString finalMain = m_x.waitForWindow(kMainCaption, second);
    ASSERT_FALSE(finalMain.isEmpty()) << "no main window after the update";
    const qint64 third = m_x.processOf(finalMain);
    EXPECT_TRUE(processAlive(third));
    EXPECT_FALSE(waitUntil([&] { return !m_x.windows(kUpdaterCaption).isEmpty(); }, 2000))
        << "the updater opens although nothing is missing";

    expectSameFiles(QStringLiteral("skilldb/images/skills"), QStringLiteral("gfx/skills"));
    expectSameFiles(QStringLiteral("bvt/design"), QStringLiteral("gfx/design"));
    expectSameFiles(QStringLiteral("bvt/custom/nacht"), QStringLiteral("gfx/custom/nacht"));
    QFile offered(served(QStringLiteral("bvt/updates/version.php")));
    QFile installed(program(QStringLiteral("res/info.txt")));
    ASSERT_TRUE(offered.open(QIODevice::ReadOnly));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), offered.readAll());
    EXPECT_FALSE(QFileInfo::exists(program(QStringLiteral("BVT2.exe")))) << "the program was current";

    const QList<QByteArray> thirdStart = targetsOfVersionCheck(1);
    ASSERT_FALSE(thirdStart.isEmpty()) << "the third start asks for no version";
    for (const QByteArray &target : thirdStart)
        EXPECT_TRUE(target.startsWith("/bvt/updates/") && target.contains(".php"))
            << "the third start asks for " << target.constData();
    for (const ServiceFile &list : listFiles())
        EXPECT_TRUE(thirdStart.contains("/bvt/" + list.path.toLatin1())) << list.path.toStdString();

    // Closing the main window ends the program; nothing started from the folder keeps running.
    m_x.click(m_x.position(finalMain) + kMainCloseButton);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(third); }, kStepTimeoutMs))
        << "closing the main window ends nothing";
    EXPECT_TRUE(waitUntil([&] { return processesIn(program()).isEmpty(); }, 5000)) << "programs are left running";
}

INSTANTIATE_TEST_SUITE_P(Services, EndToEndCycle,
                         ::testing::Values(TreeService::Kind::Sample, TreeService::Kind::Nginx),
                         [](const ::testing::TestParamInfo<TreeService::Kind> &tested) {
                             return std::string(TreeService::name(tested.param));
                         });
