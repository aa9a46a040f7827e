/*
 * Answers the program's questions to the operating system: the application folder, environment
 * variables, the login name, a 32-bit file-system serial and the Qt platform to request. The
 * folder override in s_folderOverride is shared by applicationFolder and
 * setApplicationFolderOverride and replaces the real folder while it is non-empty. preferXWayland
 * reads three variables, passes them to preferredPlatform and writes QT_QPA_PLATFORM, so it only
 * takes effect when called before the application object is built. currentUserName and
 * volumeSerial throw SystemError instead of returning an empty value.
 */
#include "platform/core/Environment.h"

#include "platform/core/FileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace bvt {

// Empty means no override; when set it is already absolute, cleaned and ends in "/".
static QString s_folderOverride;

static QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString applicationFolder()
{
    // The override wins even over QCoreApplication, so tests can redirect the folder before or
    // without an application object.
    if (!s_folderOverride.isEmpty())
        return s_folderOverride;
    return withSlash(QCoreApplication::applicationDirPath());
}

void setApplicationFolderOverride(const QString &folder)
{
    // A relative folder is made absolute against the current folder at the time of this call, so a
    // later change of folder does not move it.
    s_folderOverride = folder.isEmpty() ? QString() : withSlash(QDir::cleanPath(QDir(folder).absolutePath()));
}

std::optional<QString> environmentVariable(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QByteArray currentUserName()
{
    // getpwuid may return null without setting errno when the user has no entry, so errno is
    // cleared first to tell that case apart.
    errno = 0;
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QByteArray(pw->pw_name);
    // errno is saved before qgetenv, which could overwrite it, so the message reports the getpwuid
    // failure.
    const int err = errno;
    if (const QByteArray user = qgetenv("USER"); !user.isEmpty())
        return user;
    throw SystemError(QStringLiteral("Der Benutzername konnte nicht ermittelt werden (Fehler %1: %2).")
                          .arg(err)
                          .arg(QString::fromLocal8Bit(std::strerror(err))));
}

uint32_t volumeSerial(const QString &path)
{
    struct statvfs st {};
    const QByteArray native = QFile::encodeName(path);
    if (statvfs(native.constData(), &st) != 0) {
        const int err = errno;
        throw SystemError(
            QStringLiteral("Die Seriennummer des Datenträgers konnte nicht ermittelt werden (Fehler %1: %2).")
                .arg(err)
                .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    // Folds the 64-bit id into 32 bits by XOR of its halves: 0x0000000100000002 gives 0x00000003.
    const uint64_t fsid = static_cast<uint64_t>(st.f_fsid);
    return static_cast<uint32_t>(fsid ^ (fsid >> 32));
}

QByteArray preferredPlatform(const std::optional<QString> &waylandDisplay, const std::optional<QString> &display,
                             const std::optional<QString> &platform)
{
    const auto present = [](const std::optional<QString> &value) { return value && !value->isEmpty(); };
    // An empty QT_QPA_PLATFORM counts as unset, so "QT_QPA_PLATFORM=" still gets "xcb".
    if (present(waylandDisplay) && present(display) && !present(platform))
        return QByteArrayLiteral("xcb");
    return {};
}

bool preferXWayland()
{
    const QByteArray platform = preferredPlatform(
        environmentVariable("WAYLAND_DISPLAY"), environmentVariable("DISPLAY"), environmentVariable("QT_QPA_PLATFORM"));
    if (platform.isEmpty())
        return false;
    qputenv("QT_QPA_PLATFORM", platform);
    return true;
}

} // namespace bvt
