#pragma once
// Waiting on conditions and running helper programs for the multi-process start-up tests.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace bvt::test {

// A file of the build folder: BVT_BUILD_DIR when CTest sets it, else the folder this test was built in.
inline QString buildPath(const QString &relative)
{
    const QString dir = qEnvironmentVariableIsEmpty("BVT_BUILD_DIR") ? QStringLiteral(BVT_BINARY_DIR)
                                                                     : qEnvironmentVariable("BVT_BUILD_DIR");
    return dir + QLatin1Char('/') + relative;
}

// Runs the event loop until the condition holds; false when it still does not after the time-out.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The environment of a child whose per-user runtime folder is the given one.
inline QProcessEnvironment environmentWithRuntimeFolder(const QString &runtimeFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    return env;
}

// The hand-off helper program, run with its own runtime folder; stopped (or killed) when destroyed.
class HandOffHelper {
public:
    HandOffHelper(const QString &runtimeFolder, const QStringList &arguments = {}, const QString &workingFolder = {})
        : HandOffHelper(environmentWithRuntimeFolder(runtimeFolder), arguments, workingFolder)
    {}
    HandOffHelper(const QProcessEnvironment &environment, const QStringList &arguments,
                  const QString &workingFolder = {})
    {
        m_process.setProcessEnvironment(environment);
        if (!workingFolder.isEmpty())
            m_process.setWorkingDirectory(workingFolder);
        m_process.start(buildPath(QStringLiteral("tests/startup/helpers/handoff_helper")), arguments);
    }
    ~HandOffHelper() { stop(); }
    HandOffHelper(const HandOffHelper &) = delete;
    HandOffHelper &operator=(const HandOffHelper &) = delete;

    QList<QByteArray> lines()
    {
        m_output += m_process.readAllStandardOutput();
        QList<QByteArray> all = m_output.split('\n');
        all.removeLast(); // the unfinished rest
        return all;
    }
    bool waitForLine(const QByteArray &line, int timeoutMs = 10000)
    {
        return waitUntil([&] { return lines().contains(line); }, timeoutMs);
    }
    // The texts the helper received as the first instance.
    QList<QByteArray> received()
    {
        QList<QByteArray> texts;
        for (const QByteArray &line : lines()) {
            if (line.startsWith("received:"))
                texts.append(line.mid(int(qstrlen("received:"))));
        }
        return texts;
    }
    bool waitForEnd(int timeoutMs = 10000)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    // Closing its input ends a first instance the normal way.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace bvt::test
