#include "network/core/Transfer.h"

#include "network/core/HttpClient.h"
#include "network/core/ServicePaths.h"
#include "network/core/Signature.h"
#include "platform/core/FileError.h"
#include "platform/core/OnlineCheck.h"
#include "platform/core/SaveFile.h"
#include "data/Folders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace bvt {

namespace {

QString downloadBufferPath() { return programPath(QStringLiteral("tmp/download.dat")); }

bool isProgramFile(const QString &target)
{
    // File names compare without regard to case, as where the program files came from.
    const QString name = QFileInfo(target).fileName();
    return name.compare(updaterFileName(), Qt::CaseInsensitive) == 0 ||
           name.compare(newProgramFileName(), Qt::CaseInsensitive) == 0;
}

// The detached signature lies beside the file on the service, with ".sig" appended.
bool carriesMakersSignature(const QString &bufferPath, const QString &address, HttpClient &client)
{
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    if (!client.get(address + QStringLiteral(".sig"), &signature, nullptr, MaxSignatureBytes))
        return false;
    QFile file(bufferPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return verifyDetachedSignature(file.readAll(), signature.data());
}

} // namespace

bool DownloadFile(const QString &target, const QString &servicePath, int base, HttpClient &client,
                  const DownloadCheck &check)
{
    const QString bufferPath = downloadBufferPath();
    QFile buffer(bufferPath);
    // Unbuffered, so a failed write shows at once and the file holds what arrived.
    if (!buffer.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw FileError(bufferPath, buffer.errorString());

    const QString address = (base == SkillDatabase ? GetSkillDbUrl() : GetToolsUrl()) + servicePath;
    if (!client.get(address, &buffer, nullptr, check.maxBytes))
        return false;
    buffer.close();

    // What fails a check never comes near its target.
    const bool rejected = (!check.md5.isEmpty() && GetFileMD5(bufferPath) != check.md5)
                          || (isProgramFile(target) && !carriesMakersSignature(bufferPath, address, client));
    if (rejected) {
        QFile::remove(bufferPath);
        return false;
    }
    if (!ReplaceFile(bufferPath, target, 1))
        return false;
    // A program file must be startable once it is in place.
    if (isProgramFile(target))
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

bool ReplaceFile(const QString &source, const QString &target, int /*overwrite*/)
{
    if (!QFileInfo::exists(source))
        return false;
    QString error;
    return moveFileInPlace(source, target, &error);
}

bool IsOnline() { return systemReportsConnection(); }

QByteArray GetFileMD5(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex().toLower();
}

} // namespace bvt
