#pragma once
// The real BVT.exe in a test's program folder, started as a user starts it: on a private X server,
// against the sample service of the start-up tests, with its own per-user and runtime folders.
#include "StartTestFixture.h"
#include "helpers/ProcessTools.h"
#include "helpers/XSession.h"
#include "support/MissingTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <list>
#include <sys/types.h>

namespace bvt::test {

class RealProgram : public StartTest {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                BVT_SKIP_OR_FAIL(tool << " is not installed (scripts/install-deps.sh installs it)");
        }
        StartTest::SetUp();
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QFile::copy(buildPath(QStringLiteral("src/BVT.exe")), folder.path(QStringLiteral("BVT.exe"))));
        const QString problem = x.start();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    void TearDown() override
    {
        // Whatever the test left running goes, programs started from the folder included.
        for (qint64 pid : processesIn(folder.path()))
            ::kill(pid_t(pid), SIGKILL);
        for (QProcess &process : m_processes) {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
        x.stop();
        StartTest::TearDown();
    }

    // Starts BVT.exe of the program folder with these arguments in the working folder, against the
    // service at serviceBase (the sample service when empty).
    QProcess &launch(const QStringList &arguments, const QString &workingFolder = {}, const QString &serviceBase = {})
    {
        QProcess &process = preparedProcess(workingFolder, serviceBase);
        process.start(folder.path(QStringLiteral("BVT.exe")), arguments);
        return process;
    }

    // Starts BVT.exe with one argument made of bytes that need not be UTF-8, which a QString
    // argument cannot carry: printfText is ASCII with printf's escapes ("Gr\\374n.fcd").
    QProcess &launchWithBytes(const QByteArray &printfText, const QString &workingFolder)
    {
        QProcess &process = preparedProcess(workingFolder, {});
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf \"$1\")\""),
                       folder.path(QStringLiteral("BVT.exe")), QString::fromLatin1(printfText)});
        return process;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static bool ended(QProcess &process, int timeoutMs = kStepTimeoutMs)
    {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }

    // The program's runtime folder (XDG_RUNTIME_DIR): its single-instance lock lives there.
    QString runtimeFolder() const { return m_runtime.path(); }

    XSession x;

private:
    QProcess &preparedProcess(const QString &workingFolder, const QString &serviceBase)
    {
        QProcess &process = m_processes.emplace_back();
        process.setProcessEnvironment(
            programEnvironment(x.display(), QDir::cleanPath(folder.path(QStringLiteral("../appdata"))),
                               m_runtime.path(), serviceBase.isEmpty() ? server().baseUrl() : serviceBase));
        process.setWorkingDirectory(workingFolder.isEmpty() ? folder.path() : workingFolder);
        return process;
    }

    QTemporaryDir m_runtime;
    std::list<QProcess> m_processes;
};

} // namespace bvt::test
