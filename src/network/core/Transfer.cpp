#include "network/core/Transfer.h"
#include "data/DataFileNames.h"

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

#include <algorithm>

namespace bvt {

namespace {

QString downloadBufferPath() { return programPath(files::DownloadBuffer); }

bool isProgramFile(const QString &target)
{
    // File names compare without regard to case, as where the program files came from.
    const QString name = QFileInfo(target).fileName();
    return name.compare(updaterFileName(), Qt::CaseInsensitive) == 0
           || name.compare(newProgramFileName(), Qt::CaseInsensitive) == 0;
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
    if (file.size() == 0)
        return verifyDetachedSignature(QByteArray(), signature.data());
    // Mapped, not read whole: the pages come and go as the check walks them.
    const uchar *bytes = file.map(0, file.size());
    if (!bytes)
        return false;
    const bool valid = verifyDetachedSignature(
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(file.size())), signature.data());
    file.unmap(const_cast<uchar *>(bytes));
    return valid;
}

// The tighter of two limits (-1: none).
qint64 tighterLimit(qint64 a, qint64 b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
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
    const bool program = isProgramFile(target);
    qint64 limit = tighterLimit(check.maxBytes, program ? MaxProgramBytes : HttpClient::AnySize);
    if (check.release)
        limit = tighterLimit(limit, check.release->size);
    HashingSink hashing(buffer);
    if (!client.get(address, check.release ? static_cast<QIODevice *>(&hashing) : &buffer, nullptr, limit))
        return false;
    buffer.close();

    // What fails a check never comes near its target.
    const bool rejected = (check.release && hashing.written() != *check.release)
                          || (!check.md5.isEmpty() && GetFileMD5(bufferPath) != check.md5)
                          || (program && !carriesMakersSignature(bufferPath, address, client));
    if (rejected) {
        QFile::remove(bufferPath);
        return false;
    }
    if (!ReplaceFile(bufferPath, target, 1))
        return false;
    // A program file must be startable once it is in place.
    if (program)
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
