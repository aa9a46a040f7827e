/*
 * Provides a private per-user folder for lock files and sockets, and a one-shot message exchange
 * over local sockets in it. userRuntimeFolder checks candidates in order and creates the fallbacks
 * with owner-only permissions; sendLocalMessage writes one message per connection under a shared
 * deadline; listenLocal clears a stale socket so a restarted owner can listen again.
 */
#include "platform/core/LocalChannel.h"

#include "platform/core/Environment.h"
#include "platform/core/FileError.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace bvt {

namespace {

QString userNameForFolder()
{
    // Without a login name the numeric user id still gives a distinct folder name.
    try {
        return QString::fromLocal8Bit(currentUserName());
    } catch (const SystemError &) {
        return QString::number(geteuid());
    }
}

// Owned by this user and closed to everyone else: nobody else can place or read a socket in it.
bool isPrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    constexpr QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Rejecting links keeps another user from pointing the name at a folder they control.
    return info.isDir() && !info.isSymLink() && info.ownerId() == geteuid() && !(info.permissions() & others);
}

// A local socket's path must fit the system's address (108 bytes with its terminator).
bool leavesRoomForSockets(const QString &folder)
{
    // 107 usable bytes: "/run/user/1000" (14) plus "/" plus 40 gives 55 and fits; a 67-byte folder
    // gives 108 and is refused.
    constexpr qsizetype kAddressBytes = 107;
    constexpr qsizetype kLongestName = 40;
    return QFile::encodeName(folder).size() + 1 + kLongestName <= kAddressBytes;
}

// -1 makes Qt's waits block without limit for a forever deadline.
int remainingMs(const QDeadlineTimer &deadline) { return deadline.isForever() ? -1 : int(deadline.remainingTime()); }

} // namespace

QString userRuntimeFolder(const QString &fallbackParent)
{
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty() && isPrivateFolder(session) && leavesRoomForSockets(session))
        return QDir::cleanPath(session);
    const QString name = QStringLiteral("runtime-") + userNameForFolder();
    for (const QString &parent : {QDir::tempPath(), fallbackParent}) {
        if (parent.isEmpty())
            continue;
        const QString folder = QDir::cleanPath(parent + QLatin1Char('/') + name);
        // An existing folder is never created or changed, only checked below, so a folder with
        // loose permissions is skipped rather than used.
        if (!QFileInfo::exists(folder)) {
            QDir().mkpath(parent);
            QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        if (isPrivateFolder(folder) && leavesRoomForSockets(folder))
            return folder;
    }
    return {};
}

bool sendLocalMessage(const QString &serverPath, const QByteArray &bytes, QDeadlineTimer deadline)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;
    if (socket.write(bytes) != bytes.size())
        return false;
    socket.flush();
    // All waits draw on the one deadline, so the whole send cannot outlast it.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

bool listenLocal(QLocalServer &server, const QString &serverPath)
{
    if (server.listen(serverPath))
        return true;
    // Only an address in use points at a leftover socket file; other errors are returned
    // unchanged.
    if (server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(serverPath);
    return server.listen(serverPath);
}

} // namespace bvt
