#pragma once
// Real program processes on a private X server: finding them, seeing their windows and using
// mouse and keyboard on them as a user would (Xvfb and xdotool).
#include "ProcessTools.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace bvt::test {

// One step of a program (start-up, update run, restart) on a loaded machine.
inline constexpr int kStepTimeoutMs = 30000;

// A process that has ended but was not yet reaped counts as ended.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line[state] != 'Z';
}

// The running processes whose program file lies in this folder (a replaced one included).
inline QList<qint64> processesIn(const QString &folder)
{
    QList<qint64> pids;
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        char target[4096];
        const QByteArray link = QByteArrayLiteral("/proc/") + entry.toLatin1() + QByteArrayLiteral("/exe");
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length > 0 && QString::fromLocal8Bit(target, int(length)).startsWith(prefix))
            pids << pid;
    }
    return pids;
}

// A private X server and the user's hands on it.
class XSession {
public:
    ~XSession() { stop(); }

    // Empty when the server runs, else why not.
    QString start()
    {
        // Servers of other programs may take the same display number at the same moment; a display
        // that no client can reach is given up and another started.
        QString problem;
        for (int attempt = 0; attempt < 3; ++attempt) {
            problem = startServer();
            if (problem.isEmpty() && waitUntil([&] { return reachable(); }, 5000))
                return {};
            if (problem.isEmpty())
                problem = QStringLiteral("no client reaches the display ") + m_display;
            stop();
        }
        return problem;
    }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }
    // Why the server is gone, for a failing test's message; empty while it runs.
    QString serverTrouble()
    {
        if (m_server.state() != QProcess::NotRunning)
            return {};
        return QStringLiteral("Xvfb ended (%1): ").arg(m_server.exitCode())
               + QString::fromLocal8Bit(m_server.readAllStandardError());
    }

    // The visible windows with exactly this caption.
    QStringList windows(const QString &caption)
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QLatin1Char('^') + caption + QLatin1Char('$')});
    }
    // A visible window with this caption, of a process other than the one given; empty when none
    // shows within the time.
    QString waitForWindow(const QString &caption, qint64 notOfProcess = 0, int timeoutMs = kStepTimeoutMs)
    {
        QString found;
        waitUntil(
            [&] {
                for (const QString &window : windows(caption)) {
                    if (processOf(window) != notOfProcess) {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    qint64 processOf(const QString &window)
    {
        const QStringList pid = xdotool({QStringLiteral("getwindowpid"), window});
        return pid.isEmpty() ? 0 : pid.first().toLongLong();
    }
    QPoint position(const QString &window)
    {
        QPoint at(-1, -1);
        for (const QString &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})) {
            if (line.startsWith(QLatin1String("X=")))
                at.setX(line.mid(2).toInt());
            else if (line.startsWith(QLatin1String("Y=")))
                at.setY(line.mid(2).toInt());
        }
        return at;
    }
    void click(const QPoint &at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }
    // Presses the key in one box with this caption; true once that box is gone (another box of the
    // same caption may have come meanwhile).
    bool pressInBox(const QString &caption, const QString &key)
    {
        const QString box = waitForWindow(caption);
        if (box.isEmpty())
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdotool({QStringLiteral("windowfocus"), box});
            xdotool({QStringLiteral("key"), key});
            if (waitUntil([&] { return !windows(caption).contains(box); }, 2000))
                return true;
        }
        return false;
    }

    // Keys (xdotool's names, e.g. "ctrl+a") and text typed into a window, as the keyboard sends them.
    void keysIn(const QString &window, const QString &keys)
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    void typeIn(const QString &window, const QString &text)
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }

    // Presses Return in the box with this caption until it is gone; false when it stays.
    bool confirmBox(const QString &caption)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QStringList boxes = windows(caption);
            if (boxes.isEmpty())
                return true;
            xdotool({QStringLiteral("windowfocus"), boxes.first()});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            if (waitUntil([&] { return windows(caption).isEmpty(); }, 2000))
                return true;
        }
        return false;
    }

private:
    QString startServer()
    {
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"),
                        // Without it the server resets whenever its last client leaves (between two
                        // starts of the program, after each xdotool call), and a client that connects
                        // meanwhile is turned away.
                        QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(5000))
            return QStringLiteral("Xvfb does not start");
        QByteArray number;
        waitUntil([&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n') || m_server.state() == QProcess::NotRunning;
        });
        if (!number.contains('\n'))
            return QStringLiteral("Xvfb names no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return {};
    }

    bool reachable()
    {
        if (m_server.state() == QProcess::NotRunning)
            return false;
        return !xdotool({QStringLiteral("getdisplaygeometry")}).isEmpty();
    }

    QStringList xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(5000)) {
            tool.kill();
            tool.waitForFinished(1000);
            return {};
        }
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QProcess m_server;
    QString m_display;
};

// The environment of a program process on the X server: its per-user and runtime folders, and
// both service addresses below the sample service's base address.
inline QProcessEnvironment programEnvironment(const QString &display, const QString &appData, const QString &runtime,
                                              const QString &serviceBase)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("APPDATA"), appData);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("BVT_TOOLS_URL"), serviceBase + QStringLiteral("bvt/"));
    env.insert(QStringLiteral("BVT_SKILLDB_URL"), serviceBase + QStringLiteral("skilldb/"));
    return env;
}

} // namespace bvt::test
