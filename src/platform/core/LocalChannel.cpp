#include "platform/core/LocalChannel.h"

#include "platform/core/Environment.h"
#include "platform/core/FileError.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace bvt {

namespace {

QString userNameForFolder()
{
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
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return info.isDir() && !info.isSymLink() && info.ownerId() == geteuid() && !(info.permissions() & others);
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return deadline.isForever() ? -1 : int(deadline.remainingTime());
}

} // namespace

QString userRuntimeFolder()
{
    // Qt checks the session folder itself; without one it would warn on every start, so the
    // fallback (the same folder Qt would choose) is made here.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + userNameForFolder();
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return isPrivateFolder(folder) ? folder : QString();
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
    if (server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(serverPath);
    return server.listen(serverPath);
}

} // namespace bvt
