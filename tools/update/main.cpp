// The restart program: waits until the program has ended, puts a downloaded BVT2.exe in the place of
// BVT.exe and starts the program again. It has no windows; what goes wrong is said on stderr.
// Exit code: 0 started, 1 the new program could not be put in place (the old one was started),
// 2 the program could not be started.
#include "startup/core/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr int WaitForEndMs = 30000;
constexpr int PollMs = 100;

const QString ProgramName = QStringLiteral("BVT.exe");
const QString NewProgramName = QStringLiteral("BVT2.exe");

void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().append('\n').constData(), stderr);
}

// Until the running program has let go of the single-instance lock; after the bound, go on anyway.
void waitUntilProgramEnded()
{
    const QDeadlineTimer deadline(WaitForEndMs);
    while (bvt::instanceRunning()) {
        if (deadline.hasExpired()) {
            say(QStringLiteral("BVT.exe läuft nach %1 Sekunden noch; es wird trotzdem fortgefahren.")
                    .arg(WaitForEndMs / 1000));
            return;
        }
        QThread::msleep(PollMs);
    }
}

// The old program's permissions for owner, group and others, and at least all rights for the owner.
QFile::Permissions programPermissions(const QString &oldProgram)
{
    constexpr QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr QFile::Permissions classes = owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                           | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFileInfo old(oldProgram);
    const QFile::Permissions kept = old.exists()
        ? old.permissions() & classes
        : QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    return kept | owner;
}

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Renames BVT2.exe over BVT.exe in one step, so the folder holds a whole program at every moment.
// Empty text on success, else why it failed; BVT.exe is then as it was.
QString putNewProgramInPlace(const QDir &folder)
{
    const QString fresh = folder.filePath(NewProgramName);
    const QString program = folder.filePath(ProgramName);
    if (!QFileInfo(fresh).isFile())
        return QStringLiteral("BVT2.exe ist keine Datei.");
    if (!QFile::setPermissions(fresh, programPermissions(program)))
        return QStringLiteral("BVT2.exe kann nicht ausführbar gemacht werden.");
    std::error_code error;
    std::filesystem::rename(nativePath(fresh), nativePath(program), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    return {};
}

bool startProgram(const QDir &folder, QString *error)
{
    QProcess process;
    process.setProgram(folder.filePath(ProgramName));
    process.setWorkingDirectory(folder.path());
    if (process.startDetached())
        return true;
    *error = process.errorString();
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QDir folder(QCoreApplication::applicationDirPath());
    waitUntilProgramEnded();

    int result = 0;
    const QFileInfo fresh(folder.filePath(NewProgramName));
    if (fresh.exists() || fresh.isSymLink()) {
        if (const QString why = putNewProgramInPlace(folder); !why.isEmpty()) {
            say(QStringLiteral("Das neue Programm BVT2.exe konnte nicht an die Stelle von BVT.exe gesetzt "
                               "werden: %1\nDas bisherige Programm wird gestartet.")
                    .arg(why));
            result = 1;
        }
    }

    QString why;
    if (!startProgram(folder, &why)) {
        say(QStringLiteral("BVT.exe konnte nicht gestartet werden: %1").arg(why));
        return 2;
    }
    return result;
}
