// The restart program: waits until the program has ended, puts a downloaded BVT2.exe in the place of
// BVT.exe and starts the program again. It has no windows; what goes wrong is said on stderr.
// The version answer the update run left waiting (tmp/installed.txt) becomes the installed state
// (res/info.txt) only once the new program is in place.
// Exit code: 0 started, 1 the new program could not be put in place (the old one was started),
// 2 the program could not be started, 3 BVT.exe is this program itself, 4 started too often in a
// short time (nothing started).
#include "startup/core/SingleInstance.h"
#include "data/DataFileNames.h"

#include <QCoreApplication>
#include <QDateTime>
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
const QString PendingState = QString(bvt::files::PendingInstalledVersions);
const QString InstalledState = QString(bvt::files::InstalledVersions);
// Start times of the last runs, one per line (milliseconds since the epoch).
const QString StartsFile = QStringLiteral("update.starts");
constexpr int StartLimit = 5;
constexpr qint64 StartWindowMs = 60000;

void say(const QString &text) { std::fputs(text.toLocal8Bit().append('\n').constData(), stderr); }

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

// A restart that keeps coming back (a program that ends at once, or starts update.exe again) ends
// after StartLimit runs within StartWindowMs. Records this run.
bool startedTooOften(const QDir &folder)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<qint64> recent;
    QFile file(folder.filePath(StartsFile));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.read(4096).split('\n')) {
            bool ok = false;
            const qint64 at = line.trimmed().toLongLong(&ok);
            if (ok && at <= now && now - at < StartWindowMs)
                recent << at;
        }
        file.close();
    }
    recent << now;
    QByteArray text;
    for (qint64 at : recent)
        text += QByteArray::number(at) + '\n';
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return recent.size() > StartLimit;
}

// Whether path is this very program: the same file, or a copy of it (a signed update.exe that was
// offered in the place of BVT.exe) that would only start update.exe again.
bool isThisProgram(const QString &path)
{
    const QFileInfo target(path);
    const QFileInfo self(QCoreApplication::applicationFilePath());
    if (target.canonicalFilePath() == self.canonicalFilePath())
        return true;
    if (target.size() != self.size())
        return false;
    QFile a(target.filePath());
    QFile b(self.filePath());
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    while (true) {
        const QByteArray x = a.read(1 << 16);
        const QByteArray y = b.read(1 << 16);
        if (x != y)
            return false;
        if (x.isEmpty())
            return true;
    }
}

// The version the update run left waiting is the installed one now that its program is in place.
void recordPendingState(const QDir &folder)
{
    const QString pending = folder.filePath(PendingState);
    if (!QFileInfo::exists(pending))
        return;
    std::error_code error;
    std::filesystem::rename(nativePath(pending), nativePath(folder.filePath(InstalledState)), error);
    if (error)
        say(QStringLiteral("Die neue Version konnte nicht eingetragen werden: %1")
                .arg(QString::fromLocal8Bit(error.message())));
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

    if (startedTooOften(folder)) {
        say(QStringLiteral("update.exe wurde innerhalb einer Minute mehr als %1-mal gestartet; BVT.exe wird "
                           "nicht erneut gestartet. Bitte starten Sie das Programm selbst.")
                .arg(StartLimit));
        return 4;
    }

    int result = 0;
    const QFileInfo fresh(folder.filePath(NewProgramName));
    if (fresh.exists() || fresh.isSymLink()) {
        if (isThisProgram(fresh.filePath())) {
            // Never put in place: it would only start itself.
            QFile::remove(fresh.filePath());
            say(QStringLiteral("BVT2.exe ist eine Kopie von update.exe und wurde entfernt."));
            result = 1;
        } else if (const QString why = putNewProgramInPlace(folder); !why.isEmpty()) {
            say(QStringLiteral("Das neue Programm BVT2.exe konnte nicht an die Stelle von BVT.exe gesetzt "
                               "werden: %1\nDas bisherige Programm wird gestartet.")
                    .arg(why));
            result = 1;
        } else {
            recordPendingState(folder);
        }
    }
    // A version whose program did not arrive is not recorded.
    QFile::remove(folder.filePath(PendingState));

    if (isThisProgram(folder.filePath(ProgramName))) {
        say(QStringLiteral("BVT.exe ist update.exe selbst und wird nicht gestartet."));
        return 3;
    }

    QString why;
    if (!startProgram(folder, &why)) {
        say(QStringLiteral("BVT.exe konnte nicht gestartet werden: %1").arg(why));
        return 2;
    }
    return result;
}
