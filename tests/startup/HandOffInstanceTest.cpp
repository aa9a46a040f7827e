/*
 * Tests SingleInstance over a real local channel in a temporary runtime folder. One instance takes
 * the lock and listens, and later instances fail to take it and send their text with
 * WriteSharedText instead. The fixture's startFirst records every handOff signal in m_received.
 * Texts that arrive before setReady(true) are queued and then released in order. Further tests
 * cover malformed blocks on the wire, a leftover socket file, a missing listener, the choice of
 * runtime folder and the messages shown when the lock cannot be made.
 */
#include "helpers/ProcessTools.h"
#include "platform/core/Environment.h"
#include "platform/core/LocalChannel.h"
#include "startup/core/HandOff.h"
#include "startup/core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

using namespace bvt;
using bvt::test::waitUntil;

namespace {

// Builds the same four-byte little-endian length prefix the encoder writes.
QByteArray lengthField(quint32 length)
{
    QByteArray field(4, '\0');
    qToLittleEndian(length, field.data());
    return field;
}

// Sets or removes an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // m_old keeps whatever environmentVariable returns. An empty optional makes the destructor
    // unset the variable again.
    ScopedEnv(const char *name, const std::optional<QString> &value) : m_name(name), m_old(environmentVariable(name))
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }

private:
    void set(const std::optional<QString> &value)
    {
        // The value is turned into bytes with QFile::encodeName, the local file-name encoding.
        if (value)
            qputenv(m_name, QFile::encodeName(*value));
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    std::optional<QString> m_old;
};

class HandOffInstance : public ::testing::Test {
protected:
    // Every test needs the temporary runtime folder. An invalid one stops the test at once.
    void SetUp() override { ASSERT_TRUE(m_runtime.isValid()); }

    QString folder() const { return m_runtime.path(); }
    // A first instance of this process that records what it is handed.
    std::unique_ptr<SingleInstance> startFirst()
    {
        // The instance must win the lock before its handOff signal is connected. Texts are
        // delivered only after setReady(true).
        auto instance = std::make_unique<SingleInstance>(folder());
        EXPECT_TRUE(instance->tryBecomeFirst());
        QObject::connect(instance.get(), &SingleInstance::handOff,
                         [this](const QByteArray &text) { m_received.append(text); });
        return instance;
    }

    QTemporaryDir m_runtime;
    // Texts delivered through the handOff signal, in order of arrival.
    QList<QByteArray> m_received;
};

} // namespace

TEST_F(HandOffInstance, OnlyOneInstanceHoldsTheLockUntilItEnds)
{
    // instanceRunning only looks and must not take the lock, so a second tryBecomeFirst after it
    // still fails.
    EXPECT_FALSE(instanceRunning(folder()));
    auto first = startFirst();
    SingleInstance second(folder());
    EXPECT_FALSE(second.tryBecomeFirst());
    EXPECT_TRUE(instanceRunning(folder()));
    EXPECT_FALSE(second.tryBecomeFirst()) << "looking must not take the lock away";
    EXPECT_FALSE(second.isFirst());

    // Destroying the first instance releases the lock and removes the channel file, so the second
    // one can now win.
    first.reset();
    EXPECT_FALSE(instanceRunning(folder()));
    EXPECT_FALSE(QFileInfo::exists(instanceChannelPath(folder())));
    EXPECT_TRUE(second.tryBecomeFirst());
}

TEST_F(HandOffInstance, HandOffsBeforeReadyAreKeptAndDeliveredInOrder)
{
    auto first = startFirst();
    // A single deadline is shared by both writes, so together they have five seconds.
    const QDeadlineTimer deadline(5000);
    ASSERT_TRUE(WriteSharedText(folder(), "/tmp/a.fcd", deadline));
    // Waiting until the first text is queued before sending the second fixes their order.
    ASSERT_TRUE(waitUntil([&] { return first->queuedHandOffs() == 1; }));
    ASSERT_TRUE(WriteSharedText(folder(), "-offline", deadline));
    ASSERT_TRUE(waitUntil([&] { return first->queuedHandOffs() == 2; }));
    EXPECT_TRUE(m_received.isEmpty());

    // setReady(true) empties the queue before it returns, so both signals have already fired.
    first->setReady(true);
    EXPECT_EQ(m_received, (QList<QByteArray>{"/tmp/a.fcd", "-offline"}));
    EXPECT_EQ(first->queuedHandOffs(), 0);

    // Once the instance is ready, new texts go straight to the signal instead of the queue.
    ASSERT_TRUE(WriteSharedText(folder(), "/tmp/b.fcd", QDeadlineTimer(5000)));
    ASSERT_TRUE(waitUntil([&] { return m_received.size() == 3; }));
    EXPECT_EQ(m_received.last(), QByteArray("/tmp/b.fcd"));
}

TEST_F(HandOffInstance, EachConnectionGivesOneTextAndMalformedBlocksGiveTheEmptyText)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool keepOpen; // the reader must not wait for the end of the connection
        QByteArray text;
    } cases[] = {
        {"well-formed", lengthField(5) + "a.fcd", false, "a.fcd"},
        {"well-formed, sender keeps the connection", lengthField(5) + "b.fcd", true, "b.fcd"},
        {"empty text", lengthField(0), false, ""},
        {"nothing sent", QByteArray(), false, ""},
        {"length field cut short", QByteArray("\x05\0", 2), false, ""},
        {"length larger than the message", lengthField(100) + "c.fcd", false, ""},
        {"length beyond the cap, sender keeps the connection", lengthField(0xFFFFFFFFu) + "d.fcd", true, ""},
        {"bytes after the block", lengthField(5) + "e.fcdXYZ", false, "e.fcd"},
    };
    // Each connection yields exactly one text. A bad block yields the empty text rather than none.
    auto first = startFirst();
    first->setReady(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = m_received.size();
        QLocalSocket sender;
        sender.connectToServer(instanceChannelPath(folder()));
        ASSERT_TRUE(sender.waitForConnected(5000));
        sender.write(c.bytes);
        sender.flush();
        // With keepOpen the sender stays connected, so the reader must finish from the length
        // field alone. A length beyond the cap is refused without waiting.
        if (!c.keepOpen)
            sender.disconnectFromServer();
        ASSERT_TRUE(waitUntil([&] { return m_received.size() > before; }));
        EXPECT_EQ(m_received.size(), before + 1);
        EXPECT_EQ(m_received.last(), c.text);
        // The reader closes a connection the sender left open once it has its text.
        if (c.keepOpen) {
            EXPECT_TRUE(waitUntil([&] { return sender.state() == QLocalSocket::UnconnectedState; }))
                << "the reader ends the connection itself";
        }
    }
}

TEST_F(HandOffInstance, SocketFileLeftBehindDoesNotStopTheNextFirstInstance)
{
    // A plain file sits where the socket goes, as one left behind would. Becoming first must
    // replace it.
    QFile leftover(instanceChannelPath(folder()));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    auto first = startFirst();
    first->setReady(true);
    ASSERT_TRUE(WriteSharedText(folder(), "/tmp/a.fcd", QDeadlineTimer(5000)));
    ASSERT_TRUE(waitUntil([&] { return !m_received.isEmpty(); }));
    EXPECT_EQ(m_received.first(), QByteArray("/tmp/a.fcd"));
}

TEST_F(HandOffInstance, NobodyListeningMeansNothingSent)
{
    // With no first instance, the write fails within the one-second deadline.
    EXPECT_FALSE(WriteSharedText(folder(), "/tmp/a.fcd", QDeadlineTimer(1000)));
}

TEST_F(HandOffInstance, WithoutAFolderNoStartBecomesFirst)
{
    // Nothing could keep a second instance out: no start runs unguarded.
    SingleInstance first(QString{});
    // An empty folder gives no lock, so tryBecomeFirst fails. handOffIfRunning still reports true,
    // as it does when another instance runs, and the instance never counts as first.
    EXPECT_FALSE(first.tryBecomeFirst());
    EXPECT_TRUE(handOffIfRunning(first, {QStringLiteral("BVT.exe")}));
    EXPECT_FALSE(first.isFirst());
}

TEST_F(HandOffInstance, RuntimeFolderIsTheSessionFolderOrAPrivateOneOfTheUser)
{
    {
        // With XDG_RUNTIME_DIR set to a private folder, that folder is used as it is.
        const ScopedEnv session("XDG_RUNTIME_DIR", folder());
        EXPECT_EQ(userRuntimeFolder(), folder());
    }

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Without a session folder, the folder is runtime-<user> under TMPDIR, created with owner-only
    // access. The ReadUser, WriteUser and ExeUser bits are masked out because Qt reports them for
    // the current user alongside the owner bits.
    const ScopedEnv noSession("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnv tempDir("TMPDIR", temp.path());
    const QString expected = temp.path() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(currentUserName());
    EXPECT_EQ(userRuntimeFolder(), expected);
    const QFileInfo made(expected);
    EXPECT_TRUE(made.isDir());
    EXPECT_EQ(made.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A folder others can enter (or one another user made first) is not used: the private folder
    // in the per-user folder takes its place, created where it is missing.
    ASSERT_TRUE(QFile::setPermissions(expected, made.permissions() | QFile::ReadOther | QFile::ExeOther));
    // Once others may read and enter it, the temporary folder is refused, and userRuntimeFolder
    // without an argument gives an empty path.
    EXPECT_EQ(userRuntimeFolder(), QString());
    const QString appData = temp.path() + QStringLiteral("/appdata/felsgrund/BVT");
    const QString fallback = appData + QStringLiteral("/runtime-") + QString::fromLocal8Bit(currentUserName());
    // Given the per-user data folder, it falls back to runtime-<user> inside that folder, created
    // with owner-only access.
    EXPECT_EQ(userRuntimeFolder(appData), fallback);
    EXPECT_EQ(QFileInfo(fallback).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A session folder that others can enter counts for nothing either.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadOther | QFile::ExeOther));
    // A session folder open to others is skipped in favour of the same fallback.
    const ScopedEnv openSession("XDG_RUNTIME_DIR", folder());
    EXPECT_EQ(userRuntimeFolder(appData), fallback);
}

namespace {

// A fixture with only a temporary runtime folder. Each test builds its own SingleInstance.
class InstanceLock : public ::testing::Test {
protected:
    QTemporaryDir m_runtime;
};

} // namespace

// A lock whose name something else holds cannot be made: the start says so at once instead of
// waiting for an instance that is not there and ending without a word.
TEST_F(InstanceLock, ALockThatCannotBeMadeIsNamedInAMessage)
{
    ASSERT_TRUE(m_runtime.isValid());
    const QString lock = instanceLockPath(m_runtime.path());
    // A directory at the lock path means the lock file cannot be made.
    ASSERT_TRUE(QDir().mkdir(lock));
    SingleInstance instance(m_runtime.path());
    EXPECT_TRUE(handOffIfRunning(instance, {QStringLiteral("BVT.exe")}));
    // handOffIfRunning reports true, and lockProblemText names the lock path and says that no lock
    // file exists.
    const QString text = instance.lockProblemText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Das Programm kann seine Sperrdatei nicht anlegen:\n") + lock))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("keine Sperrdatei"))) << text.toStdString();
}

TEST_F(InstanceLock, ALockHeldByARunningInstanceIsNoProblem)
{
    ASSERT_TRUE(m_runtime.isValid());
    SingleInstance first(m_runtime.path());
    ASSERT_TRUE(first.tryBecomeFirst());
    SingleInstance second(m_runtime.path());
    EXPECT_FALSE(second.tryBecomeFirst());
    // A lock held by a live instance is the normal case, so neither side has a problem text.
    EXPECT_TRUE(second.lockProblemText().isEmpty());
    EXPECT_TRUE(first.lockProblemText().isEmpty());
}

// A full disk: the lock file can be made but nothing written into it.
TEST_F(InstanceLock, AFullDiskIsNamedInAMessage)
{
    ASSERT_TRUE(m_runtime.isValid());
    const QByteArray full = QFile::encodeName(m_runtime.path());
    // Mounting a 16 KB tmpfs over the folder needs root, so otherwise the test is skipped. The
    // guard below unmounts it however the test ends.
    if (::geteuid() != 0 || ::mount("tmpfs", full.constData(), "tmpfs", 0, "size=16k,mode=700") != 0)
        GTEST_SKIP() << "a small file system of its own needs root";
    const auto unmount = qScopeGuard([&] { ::umount(full.constData()); });
    QFile filler(m_runtime.filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // Writing continues until the file system refuses, so nothing more can be written into a lock
    // file.
    while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
    }
    filler.close();

    SingleInstance instance(m_runtime.path());
    // The lock file can be created but not written to, so becoming first fails and the message
    // says the disk may be full.
    EXPECT_FALSE(instance.tryBecomeFirst());
    EXPECT_TRUE(handOffIfRunning(instance, {QStringLiteral("BVT.exe")}));
    const QString text = instance.lockProblemText();
    EXPECT_TRUE(text.contains(QStringLiteral("vielleicht ist der Datenträger voll"))) << text.toStdString();
}
