#include "helpers/ProcessTools.h"
#include "startup/core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace bvt;
using bvt::test::buildPath;
using bvt::test::waitUntil;

namespace {

// Masks the nine owner, group and other bits, so comparisons ignore the extra per-user bits that
// QFile::permissions reports.
constexpr QFile::Permissions classBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                         | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                         | QFile::ExeOther;
// Owner rwx and group r-x with nothing for others; 166 adds r-x for others.
constexpr QFile::Permissions rwxrx___ =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
constexpr QFile::Permissions rwxrxrx = rwxrx___ | QFile::ReadOther | QFile::ExeOther;

// A stand-in for the program: started, it writes its name into started.txt of its working folder.
QByteArray fakeProgram(const QByteArray &name)
{
    // Writes a temporary file and renames it, so started.txt never appears half written when
    // startedProgram reads it right after it exists.
    return "#!/bin/sh\necho " + name + " > started.tmp && mv started.tmp started.txt\n";
}

// A program folder holding a copy of update.exe, and a runtime folder of its own.
class UpdateExe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("program")));
        // Owner-only permissions, as a per-user runtime folder has.
        ASSERT_TRUE(QDir(m_dir.path())
                        .mkdir(QStringLiteral("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(
            QFile::copy(buildPath(QStringLiteral("tools/update/update.exe")), path(QStringLiteral("update.exe"))));
    }
    void TearDown() override
    {
        // Kills a still-running update.exe, for example after a failed wait, so it cannot outlive
        // the test or the temporary folder.
        if (m_update.state() != QProcess::NotRunning) {
            m_update.kill();
            m_update.waitForFinished(5000);
        }
    }

    QString path(const QString &name) const { return m_dir.path() + QStringLiteral("/program/") + name; }
    QString runtime() const { return m_dir.path() + QStringLiteral("/runtime"); }

    // Also used for plain data files such as res/info.txt. Permissions are set after closing, and
    // a failure aborts the test.
    void writeProgram(const QString &name, const QByteArray &bytes, QFile::Permissions permissions)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        // A missing or unreadable file reads as empty, so comparisons with the expected content
        // fail instead of erroring.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void startUpdate()
    {
        m_update.setProcessEnvironment(bvt::test::environmentWithRuntimeFolder(runtime()));
        // The working folder is the temporary root, not program/. Because started.txt is expected
        // in program/, this checks that update.exe itself starts the program in the program
        // folder.
        m_update.setWorkingDirectory(m_dir.path());
        m_update.start(path(QStringLiteral("update.exe")), {});
        ASSERT_TRUE(m_update.waitForStarted(5000));
    }
    bool waitForUpdateEnd()
    {
        return waitUntil([&] { return m_update.state() == QProcess::NotRunning; });
    }
    // The name the started program wrote; empty when none started in time.
    QByteArray startedProgram()
    {
        const QString marker = path(QStringLiteral("started.txt"));
        // Waits up to the default 10 s of waitUntil for the renamed marker.
        if (!waitUntil([&] { return QFileInfo::exists(marker); }))
            return {};
        return read(QStringLiteral("started.txt")).trimmed();
    }

    QTemporaryDir m_dir;
    QProcess m_update;
};

// None means no BVT2.exe. File means a script. Folder means a directory named BVT2.exe, which
// cannot take BVT.exe's place.
enum class NewProgram { None, File, Folder };

} // namespace

TEST_F(UpdateExe, ReplacesTheProgramWhenItCanAndAlwaysStartsARunnableOne)
{
    const struct {
        const char *name;
        bool oldProgram;
        NewProgram fresh;
        QByteArray started;
        int exitCode;
    } cases[] = {
        {"new program takes the old one's place", true, NewProgram::File, "new", 0},
        {"no new program: the old one starts again", true, NewProgram::None, "old", 0},
        {"new program cannot be moved: the old one stays and starts", true, NewProgram::Folder, "old", 1},
        {"no old program: the new one takes its place", false, NewProgram::File, "new", 0},
        {"no program at all", false, NewProgram::None, "", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes leftovers of the previous case in either form: removeRecursively for a folder
        // and QFile::remove for a file.
        for (const QString &name :
             {QStringLiteral("BVT.exe"), QStringLiteral("BVT2.exe"), QStringLiteral("started.txt")}) {
            QDir(path(name)).removeRecursively();
            QFile::remove(path(name));
        }
        if (c.oldProgram)
            writeProgram(QStringLiteral("BVT.exe"), fakeProgram("old"), rwxrx___);
        if (c.fresh == NewProgram::File)
            writeProgram(QStringLiteral("BVT2.exe"), fakeProgram("new"), QFile::ReadOwner | QFile::WriteOwner);
        if (c.fresh == NewProgram::Folder) {
            ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("BVT2.exe"))));
        }

        startUpdate();
        ASSERT_TRUE(waitForUpdateEnd());
        EXPECT_EQ(m_update.exitStatus(), QProcess::NormalExit);
        // Expected codes: 0 when a program started normally, 1 when the new one could not be
        // moved, 2 when there was nothing to start.
        EXPECT_EQ(m_update.exitCode(), c.exitCode);
        const QByteArray errors = m_update.readAllStandardError();
        if (c.exitCode == 0) {
            EXPECT_TRUE(errors.isEmpty()) << errors.constData();
        } else {
            // A non-zero exit must explain itself on stderr with a message naming BVT.
            EXPECT_TRUE(errors.contains("BVT")) << "stderr says why: " << errors.constData();
        }

        if (c.started.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("started.txt"))));
        } else {
            EXPECT_EQ(startedProgram(), c.started) << "started in the program folder";
        }

        if (c.fresh == NewProgram::File) {
            EXPECT_EQ(read(QStringLiteral("BVT.exe")), fakeProgram("new"));
            EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("BVT2.exe"))));
            // The new program takes over the old one's rwxr-x---. With no old program it gets
            // rwxr-xr-x; for example, the fourth case expects rwxrxrx.
            EXPECT_EQ(QFileInfo(path(QStringLiteral("BVT.exe"))).permissions() & classBits,
                      c.oldProgram ? rwxrx___ : rwxrxrx);
        } else if (c.oldProgram) {
            EXPECT_EQ(read(QStringLiteral("BVT.exe")), fakeProgram("old"));
            EXPECT_EQ(QFileInfo(path(QStringLiteral("BVT.exe"))).permissions() & classBits, rwxrx___);
        }
        if (c.fresh == NewProgram::Folder) {
            EXPECT_TRUE(QFileInfo(path(QStringLiteral("BVT2.exe"))).isDir());
        }
    }
}

TEST_F(UpdateExe, WaitsUntilTheRunningProgramHasEnded)
{
    writeProgram(QStringLiteral("BVT.exe"), fakeProgram("old"), rwxrx___);
    writeProgram(QStringLiteral("BVT2.exe"), fakeProgram("new"), QFile::ReadOwner | QFile::WriteOwner);
    // The test holds the single-instance lock in the shared runtime folder, as a running program
    // would.
    auto running = std::make_unique<SingleInstance>(runtime());
    ASSERT_TRUE(running->tryBecomeFirst());

    startUpdate();
    // For 300 ms update.exe must neither end nor start anything; waitUntil timing out gives the
    // expected false.
    EXPECT_FALSE(waitUntil(
        [&] {
            return m_update.state() == QProcess::NotRunning || QFileInfo::exists(path(QStringLiteral("started.txt")));
        },
        300))
        << "nothing is replaced or started while the program runs";
    EXPECT_EQ(read(QStringLiteral("BVT.exe")), fakeProgram("old"));

    // Releasing the lock lets the waiting update.exe replace BVT.exe and start the new program.
    running.reset();
    EXPECT_EQ(startedProgram(), QByteArray("new"));
    ASSERT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(m_update.exitCode(), 0);
}

TEST_F(UpdateExe, RecordsTheWaitingVersionOnlyOnceTheNewProgramIsInPlace)
{
    const QByteArray waiting = "the offered version";
    const QByteArray installed = "the installed version";
    const struct {
        const char *name;
        NewProgram fresh;
        QByteArray expected;
    } cases[] = {
        {"new program in place: its version is recorded", NewProgram::File, waiting},
        {"new program cannot be moved: the version stays as it was", NewProgram::Folder, installed},
        {"no new program: nothing to record", NewProgram::None, installed},
    };
    // Created once; the files inside are rewritten at the start of each case.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tmp"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("res"))));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("BVT2.exe"))).removeRecursively();
        QFile::remove(path(QStringLiteral("BVT2.exe")));
        QFile::remove(path(QStringLiteral("started.txt")));
        writeProgram(QStringLiteral("BVT.exe"), fakeProgram("old"), rwxrx___);
        writeProgram(QStringLiteral("res/info.txt"), installed, QFile::ReadOwner | QFile::WriteOwner);
        writeProgram(QStringLiteral("tmp/installed.txt"), waiting, QFile::ReadOwner | QFile::WriteOwner);
        if (c.fresh == NewProgram::File)
            writeProgram(QStringLiteral("BVT2.exe"), fakeProgram("new"), QFile::ReadOwner | QFile::WriteOwner);
        if (c.fresh == NewProgram::Folder) {
            ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("BVT2.exe"))));
        }
        startUpdate();
        ASSERT_TRUE(waitForUpdateEnd());
        EXPECT_FALSE(startedProgram().isEmpty());
        EXPECT_EQ(read(QStringLiteral("res/info.txt")), c.expected);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tmp/installed.txt"))));
    }
}

TEST_F(UpdateExe, NeverStartsItself)
{
    const QByteArray self = read(QStringLiteral("update.exe"));
    ASSERT_FALSE(self.isEmpty());
    // A copy of update.exe offered as the new program is removed; the old program starts.
    writeProgram(QStringLiteral("BVT.exe"), fakeProgram("old"), rwxrx___);
    // BVT2.exe is byte-for-byte update.exe. It is deleted instead of installed, the run exits 1,
    // and the old program starts.
    writeProgram(QStringLiteral("BVT2.exe"), self, rwxrx___);
    startUpdate();
    ASSERT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(m_update.exitCode(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("BVT2.exe"))));
    EXPECT_EQ(startedProgram(), QByteArray("old"));

    // One that is already in the place of the program is not started.
    QFile::remove(path(QStringLiteral("started.txt")));
    // Now BVT.exe itself is a copy of update.exe, so update.exe refuses to start it, exits 3 and
    // names BVT.exe on stderr.
    writeProgram(QStringLiteral("BVT.exe"), self, rwxrx___);
    startUpdate();
    ASSERT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(m_update.exitCode(), 3);
    EXPECT_TRUE(m_update.readAllStandardError().contains("BVT.exe"));
    // It would have started itself again, without end; a second start would have found the
    // program folder locked by nothing and ended in a moment, so wait a little for one.
    EXPECT_FALSE(waitUntil(
        [&] {
            // Passes only if update.starts has more than two lines; waitUntil must time out after
            // 500 ms without seeing that.
            return QFileInfo::exists(path(QStringLiteral("update.starts")))
                   && read(QStringLiteral("update.starts")).count('\n') > 2;
        },
        500));
}

TEST_F(UpdateExe, StopsAfterAFewRestartsInAMinute)
{
    writeProgram(QStringLiteral("BVT.exe"), fakeProgram("old"), rwxrx___);
    int run = 0;
    // Starts update.exe up to ten times in quick succession. Runs 0 to 4 exit 0 and start the old
    // program; run 5 exits non-zero, the loop breaks, and run stays 5.
    for (; run < 10; ++run) {
        QFile::remove(path(QStringLiteral("started.txt")));
        startUpdate();
        ASSERT_TRUE(waitForUpdateEnd());
        if (m_update.exitCode() != 0)
            break;
        EXPECT_EQ(startedProgram(), QByteArray("old"));
    }
    EXPECT_EQ(run, 5) << "five restarts in a minute, then it stops";
    // The refused sixth start exits 4, gives its reason on stderr (containing "Minute"), and
    // starts no program within 300 ms.
    EXPECT_EQ(m_update.exitCode(), 4);
    EXPECT_TRUE(m_update.readAllStandardError().contains("Minute"));
    EXPECT_FALSE(waitUntil([&] { return QFileInfo::exists(path(QStringLiteral("started.txt"))); }, 300));
}
