/*
 * Converts between file-name bytes and QString without losing bytes that are not UTF-8, and offers
 * stat, open and remove calls that work on such names. decodeFileName turns each invalid byte into
 * a lone low surrogate, encodeFileName turns it back, and holdsForeignBytes finds such escapes.
 * The file functions use Qt for ordinary names and the POSIX calls with the encoded bytes only
 * when an escape is present.
 */
#include "platform/core/FileName.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bvt {

namespace {

// A byte b that cannot be decoded becomes U+DC00 + b; only bytes 0x80..0xFF can fail, because
// every byte below 0x80 is valid on its own.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at p (1..4), or 0 when the bytes there are none.
int validSequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    char32_t min = 0;
    char32_t code = 0;
    // The lead byte fixes the length and the smallest code point that length may carry, so
    // overlong forms can be rejected below.
    if ((c & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid, and its lead byte is escaped alone.
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong, too large and surrogate forms: C0 80 yields 0 below the minimum 0x80, and
    // ED A0 80 yields 0xD800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool isEscapedByte(QChar c) { return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF; }

QString fromErrno() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const int length = validSequenceLength(p, end);
        if (length == 0) {
            // Only the offending byte is escaped and decoding resumes at the next byte, so 0xFF
            // becomes U+DCFF and a valid sequence after it still decodes normally.
            name.append(QChar(char16_t(kEscapeBase + *p)));
            ++p;
            continue;
        }
        name.append(QString::fromUtf8(reinterpret_cast<const char *>(p), length));
        p += length;
    }
    return name;
}

QByteArray encodeFileName(const QString &name)
{
    if (!holdsForeignBytes(name))
        return QFile::encodeName(name);
    QByteArray bytes;
    qsizetype from = 0;
    // Runs one step past the end so the last run of ordinary characters is flushed.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isEscapedByte(name[i]))
            continue;
        bytes.append(QStringView(name).sliced(from, i - from).toUtf8());
        if (i < name.size())
            bytes.append(char(name[i].unicode() - kEscapeBase));
        from = i + 1;
    }
    return bytes;
}

QString argumentAsFileName(QByteArrayView argument)
{
    for (const QByteArrayView prefix : {QByteArrayView("file:///"), QByteArrayView("file://localhost/")})
        if (argument.startsWith(prefix))
            return decodeFileName(QByteArray::fromPercentEncoding(argument.sliced(prefix.size() - 1).toByteArray()));
    return decodeFileName(argument);
}

QStringList argumentsAsFileNames(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << argumentAsFileName(QByteArrayView(argv[i]));
    return arguments;
}

bool holdsForeignBytes(const QString &name)
{
    // A lone low surrogate only: a valid pair (a character beyond U+FFFF) is no escaped byte.
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A high surrogate followed by a low one is a real character beyond U+FFFF, and its low
        // half must not count as an escape.
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isEscapedByte(name[i]))
            return true;
    }
    return false;
}

QString shownFileName(const QString &name)
{
    if (!holdsForeignBytes(name))
        return name;
    return QString::fromUtf8(encodeFileName(name));
}

FileStatus fileStatus(const QString &name)
{
    FileStatus status;
    struct stat st {};
    const QByteArray bytes = encodeFileName(name);
    // An empty name counts as missing instead of being passed to stat.
    if (bytes.isEmpty() || ::stat(bytes.constData(), &st) != 0)
        return status;
    status.exists = true;
    status.isDir = S_ISDIR(st.st_mode);
    // Directories report size 0 whatever stat gives.
    status.size = status.isDir ? 0 : qint64(st.st_size);
    status.writable = ::access(bytes.constData(), W_OK) == 0;
    return status;
}

bool openFileByName(QFile &file, const QString &name, QIODevice::OpenMode mode, QString *error)
{
    if (!holdsForeignBytes(name)) {
        file.setFileName(name);
        if (file.open(mode))
            return true;
        *error = file.errorString();
        return false;
    }
    int flags = O_CLOEXEC;
    // ReadWrite creates but keeps existing content; WriteOnly alone creates and truncates;
    // anything else opens for reading.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else
        flags |= O_RDONLY;
    const int fd = ::open(encodeFileName(name).constData(), flags, 0666);
    if (fd < 0) {
        *error = fromErrno();
        return false;
    }
    // With AutoCloseHandle the QFile owns fd after success; on failure it is closed here.
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    *error = file.errorString();
    ::close(fd);
    return false;
}

bool removeFileByName(const QString &name)
{
    if (!holdsForeignBytes(name))
        return QFile::remove(name);
    // Only the escaped path needs unlink; other names go through QFile.
    return ::unlink(encodeFileName(name).constData()) == 0;
}

} // namespace bvt
