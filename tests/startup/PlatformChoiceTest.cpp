// Which display platform the program runs on: through XWayland when a Wayland and an X display are
// both there and the user named none (under Wayland its windows could not place themselves). The
// real program is started on a headless weston with XWayland, and the Qt platform plugin it loaded
// is read from its memory map.
#include "helpers/ProcessTools.h"
#include "platform/core/Environment.h"
#include "support/TreeService.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace bvt::test {
namespace {

constexpr int kStartTimeoutMs = 30000;

TEST(PlatformChoice, XcbOnlyWhenBothDisplaysAreThereAndNoneIsNamed)
{
    const std::optional<QString> none;
    const auto set = [](const char *value) { return std::optional<QString>(QString::fromLatin1(value)); };
    const struct {
        const char *what;
        std::optional<QString> wayland, x, named;
        QByteArray expected;
    } cases[] = {
        {"both displays, nothing named", set("wayland-0"), set(":0"), none, "xcb"},
        {"both displays, an empty name counts as none", set("wayland-0"), set(":0"), set(""), "xcb"},
        {"the user named Wayland", set("wayland-0"), set(":0"), set("wayland"), ""},
        {"the user named offscreen", set("wayland-0"), set(":0"), set("offscreen"), ""},
        {"Wayland without XWayland", set("wayland-0"), none, none, ""},
        {"an empty X display is none", set("wayland-0"), set(""), none, ""},
        {"X alone: Qt's own choice", none, set(":0"), none, ""},
        {"no display at all", none, none, none, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(preferredPlatform(c.wayland, c.x, c.named), c.expected) << c.what;
}

// A headless weston with XWayland in a private runtime folder.
class Weston {
public:
    ~Weston()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Empty when it runs and its X display is known, else why not.
    QString start()
    {
        if (!m_runtime.isValid())
            return QStringLiteral("no runtime folder");
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("weston"),
                        {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket(),
                         QStringLiteral("--xwayland"), QStringLiteral("--idle-time=0")});
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("weston does not start: ") + m_process.errorString();
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        const bool up = waitUntil(
            [&] {
                m_log += QString::fromUtf8(m_process.readAll());
                m_display = listening.match(m_log).captured(1);
                return !m_display.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            kStartTimeoutMs);
        if (!up || m_display.isEmpty())
            return QStringLiteral("weston gives no X display: ") + m_log;
        return {};
    }

    QString runtime() const { return m_runtime.path(); }
    static QString socket() { return QStringLiteral("wayland-bvt-test"); }
    QString display() const { return m_display; }

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
    QString m_log;
    QString m_display;
};

// The Qt platform plugin a running process has loaded: "xcb", "wayland" or empty while none is.
// Only executable mappings count: while Qt looks for plugins it maps each file read-only for a
// moment to read its metadata, which must not be taken for the plugin it then loads.
QString loadedPlatform(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields[1].contains('x'))
            continue;
        if (fields[5].contains("/platforms/libqxcb.so"))
            return QStringLiteral("xcb");
        if (fields[5].contains("/platforms/libqwayland"))
            return QStringLiteral("wayland");
    }
    return {};
}

TEST(PlatformChoiceOnWayland, TheProgramRunsThroughXWaylandUnlessTheUserNamesAPlatform)
{
    const bool ci = qEnvironmentVariable("CI") == QLatin1String("true");
    const bool waylandPlugin = QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                                             + QStringLiteral("/platforms/libqwayland-generic.so"));
    for (const auto &[what, there] :
         {std::pair{"weston", !QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()},
          std::pair{"Xwayland", !QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()},
          std::pair{"Qt's Wayland plugin (qt6-wayland)", waylandPlugin}}) {
        if (there)
            continue;
        if (ci)
            FAIL() << what << " is not installed (scripts/install-deps.sh installs it)";
        GTEST_SKIP() << what << " is not installed (scripts/install-deps.sh installs it)";
    }
    Weston weston;
    const QString problem = weston.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    QTemporaryDir emptyTree;
    auto service = TreeService::make(TreeService::Kind::Sample);
    ASSERT_EQ(service->start(emptyTree.path()), QString());

    const struct {
        const char *what;
        std::optional<QString> named;
        QString expected;
    } cases[] = {
        {"nothing named: XWayland", std::nullopt, QStringLiteral("xcb")},
        {"the user's Wayland holds", QStringLiteral("wayland"), QStringLiteral("wayland")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        QTemporaryDir appData;
        QTemporaryDir runtime;
        ASSERT_TRUE(QFile::copy(buildPath(QStringLiteral("src/BVT.exe")), program.filePath(QStringLiteral("BVT.exe"))));
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (c.named)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), *c.named);
        // The program's own single-instance lock stays apart from weston's runtime folder; the
        // Wayland socket is named by its full path.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.runtime() + QLatin1Char('/') + Weston::socket());
        env.insert(QStringLiteral("DISPLAY"), weston.display());
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("APPDATA"), appData.path());
        env.insert(QStringLiteral("BVT_TOOLS_URL"), service->baseUrl() + QStringLiteral("bvt/"));
        env.insert(QStringLiteral("BVT_SKILLDB_URL"), service->baseUrl() + QStringLiteral("skilldb/"));
        QProcess bvt;
        bvt.setProcessEnvironment(env);
        bvt.setProcessChannelMode(QProcess::MergedChannels);
        bvt.start(program.filePath(QStringLiteral("BVT.exe")), {});
        ASSERT_TRUE(bvt.waitForStarted(5000));
        QString platform;
        // The program waits at its first box (the offer to fetch its design); by then the plugin is in.
        waitUntil(
            [&] {
                platform = loadedPlatform(bvt.processId());
                return !platform.isEmpty() || bvt.state() == QProcess::NotRunning;
            },
            kStartTimeoutMs);
        const QString output = QString::fromUtf8(bvt.readAll());
        EXPECT_EQ(platform, c.expected) << output.toStdString();
        // Still running: it came up on that platform instead of failing on it.
        EXPECT_EQ(bvt.state(), QProcess::Running) << output.toStdString();
        bvt.kill();
        bvt.waitForFinished(5000);
    }
}

} // namespace
} // namespace bvt::test
