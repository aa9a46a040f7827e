/*
 * Runs the hand-off in real processes through HandOffHelper. A first helper prints "ready" once it
 * listens. Each second start hands its text over, prints "second" and exits with code 0. The tests
 * check what the first instance receives and that decideHandOff then picks the right action. They
 * also check how the lock and channel behave after a kill, after a normal end, with a lock holder
 * that never answers, during start-up and when the runtime folder is open to others.
 */
#include "helpers/ProcessTools.h"
#include "platform/core/Environment.h"
#include "startup/core/HandOff.h"
#include "startup/core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::HandOffHelper;
using bvt::test::waitUntil;

namespace {

class HandOffProcess : public ::testing::Test {
protected:
    // Every test needs the temporary runtime folder. An invalid one stops the test at once.
    void SetUp() override { ASSERT_TRUE(m_runtime.isValid()); }
    QString folder() const { return m_runtime.path(); }

    // A second start: it must hand over and end on its own.
    void secondStart(const QStringList &arguments)
    {
        HandOffHelper second(folder(), arguments);
        ASSERT_TRUE(second.waitForEnd());
        EXPECT_EQ(second.process().exitCode(), 0);
        // The second start must print only "second" and exit with 0.
        EXPECT_EQ(second.lines(), QList<QByteArray>{"second"});
    }

    QTemporaryDir m_runtime;
};

} // namespace

TEST_F(HandOffProcess, SecondStartHandsItsFirstArgumentToTheRunningInstance)
{
    // Only the first argument is handed over. With no argument the text is empty.
    const struct {
        QStringList arguments;
        QByteArray text;
        HandOffDecision decision;
    } cases[] = {
        {{QStringLiteral("/tmp/Held.fcd")}, "/tmp/Held.fcd", HandOffDecision::OpenEditor},
        {{QStringLiteral("-offline")}, "-offline", HandOffDecision::BringToFrontOnly},
        {{}, "", HandOffDecision::BringToFrontOnly},
        {{QStringLiteral("/tmp/Mage.FCD")}, "/tmp/Mage.FCD", HandOffDecision::BringToFrontOnly},
        {{QStringLiteral("/tmp/Mage.fcd"), QStringLiteral("-offline")}, "/tmp/Mage.fcd", HandOffDecision::OpenEditor},
        {{QStringLiteral("brevant:BVT1:eJw")}, "brevant:BVT1:eJw", HandOffDecision::OpenSharedCharacter},
    };
    HandOffHelper first(folder());
    // The first instance starts once and must be listening before any second start runs.
    ASSERT_TRUE(first.waitForLine("ready"));
    // count tracks how many texts have arrived, so each case waits for exactly one more.
    qsizetype count = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        secondStart(c.arguments);
        ASSERT_TRUE(waitUntil([&] { return first.received().size() > count; }));
        ++count;
        ASSERT_EQ(first.received().size(), count);
        EXPECT_EQ(first.received().last(), c.text);
        // No open files, no updater and loaded lists are passed, so only the text decides.
        EXPECT_EQ(decideHandOff(handOffPath(c.text), {}, false, true), c.decision);
    }
}

TEST_F(HandOffProcess, RelativeFileNameArrivesAsAbsolutePath)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile file(work.filePath(QStringLiteral("Held.fcd")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    HandOffHelper first(folder());
    ASSERT_TRUE(first.waitForLine("ready"));
    // The second start runs in the folder that holds the file, so the relative name resolves
    // there.
    HandOffHelper second(folder(), {QStringLiteral("Held.fcd")}, work.path());
    ASSERT_TRUE(second.waitForEnd());
    ASSERT_TRUE(waitUntil([&] { return !first.received().isEmpty(); }));
    // handOffPath of the received text gives the file's absolute path.
    EXPECT_EQ(handOffPath(first.received().first()), QFileInfo(file).absoluteFilePath());
    // A name that is no file (an option) travels unchanged.
    EXPECT_EQ(handOffArgument(QStringLiteral("-offline")), QStringLiteral("-offline"));
}

TEST_F(HandOffProcess, SameFileHandedTwiceOpensOnce)
{
    HandOffHelper first(folder());
    ASSERT_TRUE(first.waitForLine("ready"));
    secondStart({QStringLiteral("/tmp/Held.fcd")});
    secondStart({QStringLiteral("/tmp/Held.fcd")});
    ASSERT_TRUE(waitUntil([&] { return first.received().size() == 2; }));

    QStringList openFiles;
    QList<HandOffDecision> decisions;
    for (const QByteArray &text : first.received()) {
        // The decisions are replayed with each opened file added to the list, so the second copy
        // finds the file already open.
        decisions.append(decideHandOff(handOffPath(text), openFiles, false, true));
        if (decisions.last() == HandOffDecision::OpenEditor)
            openFiles.append(handOffPath(text));
    }
    EXPECT_EQ(decisions, (QList<HandOffDecision>{HandOffDecision::OpenEditor, HandOffDecision::AlreadyOpen}));
}

TEST_F(HandOffProcess, WithoutAPrivateRuntimeFolderTheStartsMeetInThePerUserFolder)
{
    // No session folder, and the temporary one is open to others: neither start may run unguarded.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The runtime-<user> folder under TMPDIR exists but others may write to it, so it must be
    // refused.
    const QString open = temp.path() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(currentUserName());
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                | QFile::WriteOther | QFile::ExeOther));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    // APPDATA moves the per-user data folder into the temporary folder as well.
    env.insert(QStringLiteral("APPDATA"), temp.path() + QStringLiteral("/appdata/"));

    HandOffHelper first(env, {});
    ASSERT_TRUE(first.waitForLine("ready"));
    HandOffHelper second(env, {QStringLiteral("/tmp/Held.fcd")});
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_EQ(second.lines(), QList<QByteArray>{"second"});
    ASSERT_TRUE(waitUntil([&] { return !first.received().isEmpty(); }));
    EXPECT_EQ(first.received(), QList<QByteArray>{"/tmp/Held.fcd"});
    // The lock was made in the fallback under the per-user data folder, and the refused folder
    // stays empty.
    EXPECT_TRUE(QFileInfo::exists(instanceLockPath(temp.path() + QStringLiteral("/appdata/felsgrund/BVT/runtime-")
                                                   + QString::fromLocal8Bit(currentUserName()))));
    EXPECT_TRUE(QDir(open).isEmpty());
}

TEST_F(HandOffProcess, KilledFirstInstanceDoesNotBlockALaterStart)
{
    {
        HandOffHelper crashed(folder());
        ASSERT_TRUE(crashed.waitForLine("ready"));
        // A kill leaves the lock file behind. instanceRunning must still see it as unheld, so the
        // next start becomes first.
        crashed.process().kill();
        ASSERT_TRUE(crashed.process().waitForFinished(5000));
    }
    ASSERT_TRUE(QFileInfo::exists(instanceLockPath(folder()))) << "the killed instance leaves its lock";
    EXPECT_FALSE(instanceRunning(folder()));

    HandOffHelper next(folder());
    ASSERT_TRUE(next.waitForLine("ready"));
    secondStart({QStringLiteral("/tmp/Held.fcd")});
    ASSERT_TRUE(waitUntil([&] { return !next.received().isEmpty(); }));
    EXPECT_EQ(next.received(), QList<QByteArray>{"/tmp/Held.fcd"});
}

TEST_F(HandOffProcess, NormalEndReleasesLockAndChannel)
{
    HandOffHelper first(folder());
    ASSERT_TRUE(first.waitForLine("ready"));
    EXPECT_TRUE(instanceRunning(folder()));
    // stop ends the first instance normally. It must exit with 0 and remove both the lock and the
    // channel.
    first.stop();
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(instanceLockPath(folder())));
    EXPECT_FALSE(QFileInfo::exists(instanceChannelPath(folder())));

    HandOffHelper next(folder());
    EXPECT_TRUE(next.waitForLine("ready"));
}

TEST_F(HandOffProcess, SecondStartGivesUpOnAnInstanceThatNeverAnswers)
{
    QLockFile held(instanceLockPath(folder()));
    // This test process holds the lock, with no channel behind it. The second start must give up,
    // still exit with 0 and leave the lock held.
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));
    secondStart({QStringLiteral("/tmp/Held.fcd")});
    EXPECT_TRUE(held.isLocked());
    EXPECT_TRUE(instanceRunning(folder()));
}

TEST_F(HandOffProcess, HandOffArrivingDuringStartUpIsDeliveredWhenReady)
{
    // The instance wins the lock but is not made ready, as during start-up, so the handed text is
    // queued.
    SingleInstance first(folder());
    ASSERT_TRUE(first.tryBecomeFirst());
    QList<QByteArray> received;
    QObject::connect(&first, &SingleInstance::handOff, [&](const QByteArray &text) { received.append(text); });

    secondStart({QStringLiteral("/tmp/Held.fcd")});
    ASSERT_TRUE(waitUntil([&] { return first.queuedHandOffs() == 1; }));
    EXPECT_TRUE(received.isEmpty());
    // setReady(true) delivers the queued text before it returns.
    first.setReady(true);
    EXPECT_EQ(received, QList<QByteArray>{"/tmp/Held.fcd"});
}
