#include "platform/core/FileIdentity.h"

#include "platform/core/FileName.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <limits.h>

namespace bvt {

namespace {
// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;
} // namespace

QString fileIdentity(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Qt's file classes would turn the bytes they cannot spell into U+FFFD: the system resolves it.
    if (holdsForeignBytes(path)) {
        const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
        char *resolved = ::realpath(encodeFileName(absolute).constData(), nullptr);
        if (!resolved)
            return QDir::cleanPath(absolute);
        const QString identity = decodeFileName(QByteArrayView(resolved));
        std::free(resolved);
        return identity;
    }
    QFileInfo info(path);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // A link to a file that does not exist yet names the file it will write.
    for (int hops = 0; info.isSymLink() && hops < kMaxLinkHops; ++hops)
        info = QFileInfo(info.symLinkTarget());
    const QString absolute = info.absoluteFilePath();
    // The deepest existing folder is resolved by the file system; the parts below it do not exist
    // (yet), hold no links, and are cleaned as text.
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype existing = parts.size() - 1;
    QString folder;
    for (; existing > 0; --existing) {
        folder = QFileInfo(QLatin1Char('/') + parts.mid(0, existing).join(QLatin1Char('/'))).canonicalFilePath();
        if (!folder.isEmpty())
            break;
    }
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return QDir::cleanPath(folder + QLatin1Char('/') + parts.mid(existing).join(QLatin1Char('/')));
}

} // namespace bvt
