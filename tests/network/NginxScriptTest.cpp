// scripts/serve-nginx.sh in a shared temporary folder: it works only in a private prefix of the
// caller's, writes nothing through a link, and --stop ends only the caller's own nginx of that
// prefix, whatever a planted pid file names.
#include "support/RawHttp.h"
#include "support/TreeService.h"
#include "support/MissingTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bvt::test;

namespace {

struct ScriptRun {
    int code = -1;
    QString output;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

bool alive(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

class NginxScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = NginxTreeService().unavailable(); !why.isEmpty())
            BVT_SKIP_OR_FAIL(why.toStdString());
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tree/bvt/updates"))));
        ASSERT_TRUE(write(path(QStringLiteral("tree/bvt/updates/version.php")), "version"));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("tmp"))));
        ASSERT_TRUE(write(path(QStringLiteral("opfer.txt")), "unberuehrt"));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("opferordner"))));
    }
    void TearDown() override
    {
        for (const auto &[prefix, port] : m_started)
            run({QStringLiteral("--stop"), QString::number(port)}, prefix);
        for (QProcess *process : {&m_bystander}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    static bool write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs the script with TMPDIR in the test's folder, and with BVT_NGINX_PREFIX when prefix is given.
    ScriptRun run(const QStringList &arguments, const QString &prefix = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        env.remove(QStringLiteral("BVT_NGINX_PREFIX"));
        if (!prefix.isEmpty())
            env.insert(QStringLiteral("BVT_NGINX_PREFIX"), prefix);
        QProcess script;
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"),
                     QStringList{QStringLiteral(BVT_SOURCE_DIR "/scripts/serve-nginx.sh")} + arguments);
        ScriptRun result;
        if (!script.waitForFinished(30000)) {
            script.kill();
            script.waitForFinished(5000);
            result.output = QStringLiteral("does not finish");
            return result;
        }
        result.output = QString::fromLocal8Bit(script.readAll());
        result.code = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
        return result;
    }

    // Starts nginx on the test's tree; the port, or 0 when it does not start.
    quint16 start(const QString &prefix = {})
    {
        const quint16 port = freePort();
        const ScriptRun r = run({path(QStringLiteral("tree")), QString::number(port)}, prefix);
        EXPECT_EQ(r.code, 0) << r.output.toStdString();
        if (r.code != 0)
            return 0;
        m_started.append({prefix, port});
        return port;
    }

    // A process of the caller's that is no nginx.
    qint64 startBystander()
    {
        m_bystander.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        return m_bystander.waitForStarted(5000) ? m_bystander.processId() : 0;
    }

    // A private folder as the script wants it, with a pid file naming pid.
    QString plantedPrefix(const QString &relative, qint64 pid)
    {
        const QString prefix = path(relative);
        EXPECT_TRUE(QDir().mkdir(prefix, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_TRUE(write(prefix + QStringLiteral("/nginx.pid"), QByteArray::number(pid) + '\n'));
        return prefix;
    }

    static uid_t nobody()
    {
        const passwd *user = ::getpwnam("nobody");
        return user ? user->pw_uid : uid_t(-1);
    }

    QTemporaryDir m_dir;
    QList<QPair<QString, quint16>> m_started;
    QProcess m_bystander;
};

TEST_F(NginxScript, WithoutAPrefixItMakesAPrivateOneAndStopRemovesIt)
{
    const quint16 port = start();
    ASSERT_NE(port, 0);
    const QStringList made = QDir(path(QStringLiteral("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 1);
    const QString expected = QStringLiteral("bvt-nginx-%1-%2.").arg(::getuid()).arg(port);
    EXPECT_TRUE(made.first().startsWith(expected)) << made.first().toStdString();
    const QFileInfo prefix(path(QStringLiteral("tmp/")) + made.first());
    EXPECT_EQ(prefix.permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                     | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(rawExchange(port, rawRequest("/bvt/updates/version.php")).body, QByteArray("version"));

    const ScriptRun stop = run({QStringLiteral("--stop"), QString::number(port)});
    EXPECT_EQ(stop.code, 0) << stop.output.toStdString();
    EXPECT_FALSE(accepts(port));
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath()));
}

// What another user may have put into the shared temporary folder, or a prefix given that is not
// private: nothing is written there, nothing is started.
TEST_F(NginxScript, UsesAnExistingPrefixOnlyWhenItIsAPrivateFolderOfTheCaller)
{
    const QString real = path(QStringLiteral("echt"));
    ASSERT_TRUE(QDir().mkdir(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::link(real, path(QStringLiteral("verweis"))));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("offen")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                | QFile::ReadOther | QFile::WriteOther
                                                                | QFile::ExeOther));
    ::chmod(QFile::encodeName(path(QStringLiteral("offen"))).constData(), 0777);
    const bool root = ::geteuid() == 0 && nobody() != uid_t(-1);
    if (root) {
        ASSERT_TRUE(
            QDir().mkdir(path(QStringLiteral("fremd")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_EQ(::chown(QFile::encodeName(path(QStringLiteral("fremd"))).constData(), nobody(), gid_t(-1)), 0);
    }
    for (const char *name : {"verweis", "offen", "fremd"}) {
        if (QByteArray(name) == "fremd" && !root)
            continue;
        SCOPED_TRACE(name);
        const QString prefix = path(QString::fromLatin1(name));
        const ScriptRun r = run({path(QStringLiteral("tree")), QString::number(freePort())}, prefix);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.output.contains(QLatin1String("mode 700"))) << r.output.toStdString();
        EXPECT_TRUE(QDir(prefix).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty())
            << "something was written into " << name;
    }
}

// The caller's own prefix with links planted in it: configuration, logs and pid file go into new
// files of the prefix, never through the links.
TEST_F(NginxScript, WritesNoFileThroughALink)
{
    const QString prefix = path(QStringLiteral("eigen"));
    ASSERT_TRUE(QDir().mkdir(prefix, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const char *name : {"nginx.conf", "brevant-service.conf", "nginx.pid", "nginx.lock"})
        ASSERT_TRUE(QFile::link(path(QStringLiteral("opfer.txt")), prefix + QLatin1Char('/') + QLatin1String(name)));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("opferordner")), prefix + QStringLiteral("/logs")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("opferordner")), prefix + QStringLiteral("/temp")));

    const quint16 port = start(prefix);
    ASSERT_NE(port, 0);
    EXPECT_EQ(rawExchange(port, rawRequest("/bvt/updates/version.php")).body, QByteArray("version"));
    EXPECT_EQ(read(path(QStringLiteral("opfer.txt"))), QByteArray("unberuehrt"));
    EXPECT_TRUE(QDir(path(QStringLiteral("opferordner"))).isEmpty());
    EXPECT_FALSE(QFileInfo(prefix + QStringLiteral("/nginx.conf")).isSymLink());
    EXPECT_FALSE(QFileInfo(prefix + QStringLiteral("/logs")).isSymLink());
    EXPECT_FALSE(read(prefix + QStringLiteral("/logs/access.log")).isEmpty());
}

// A pid file may name any process: --stop ends only the caller's nginx that serves that very prefix.
TEST_F(NginxScript, StopEndsOnlyTheCallersOwnNginxOfThatPrefix)
{
    const qint64 bystander = startBystander();
    ASSERT_GT(bystander, 0);
    const QString servingPrefix = path(QStringLiteral("dienend"));
    const quint16 port = start(servingPrefix);
    ASSERT_NE(port, 0);
    const qint64 nginx = read(servingPrefix + QStringLiteral("/nginx.pid")).trimmed().toLongLong();
    ASSERT_GT(nginx, 0);

    // Another prefix of the caller's whose pid file names the bystander, then the nginx of the first.
    const QString other = plantedPrefix(QStringLiteral("anderer"), bystander);
    EXPECT_EQ(run({QStringLiteral("--stop"), QString::number(port)}, other).code, 0);
    EXPECT_TRUE(alive(bystander));
    ASSERT_TRUE(write(other + QStringLiteral("/nginx.pid"), QByteArray::number(nginx)));
    const ScriptRun wrongPrefix = run({QStringLiteral("--stop"), QString::number(port)}, other);
    EXPECT_TRUE(wrongPrefix.output.contains(QLatin1String("no nginx"))) << wrongPrefix.output.toStdString();
    EXPECT_TRUE(alive(nginx));
    EXPECT_TRUE(accepts(port));

    // Without a prefix: what lies in the temporary folder under the port's name and is not the
    // caller's own private folder is left alone, pid file and all.
    const QString planted =
        plantedPrefix(QStringLiteral("tmp/bvt-nginx-%1-%2.gepflanzt").arg(::getuid()).arg(port), bystander);
    ::chmod(QFile::encodeName(planted).constData(), 0755);
    const QString oldStyle = plantedPrefix(QStringLiteral("tmp/bvt-nginx-%1-%2").arg(::getuid()).arg(port), nginx);
    if (::geteuid() == 0 && nobody() != uid_t(-1)) {
        const QString foreign =
            plantedPrefix(QStringLiteral("tmp/bvt-nginx-%1-%2.fremd").arg(::getuid()).arg(port), bystander);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), nobody(), gid_t(-1)), 0);
    }
    EXPECT_EQ(run({QStringLiteral("--stop"), QString::number(port)}).code, 0);
    EXPECT_TRUE(alive(bystander));
    EXPECT_TRUE(alive(nginx));
    EXPECT_TRUE(QFileInfo::exists(planted + QStringLiteral("/nginx.pid")));
    EXPECT_TRUE(QFileInfo::exists(oldStyle + QStringLiteral("/nginx.pid")));

    // Its own prefix stops it.
    const ScriptRun own = run({QStringLiteral("--stop"), QString::number(port)}, servingPrefix);
    EXPECT_TRUE(own.output.contains(QLatin1String("stopped nginx"))) << own.output.toStdString();
    EXPECT_FALSE(accepts(port));
    EXPECT_TRUE(alive(bystander));
    m_started.clear();
}

} // namespace
