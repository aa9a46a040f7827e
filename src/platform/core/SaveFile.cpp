/*
 * Replaces files in one step and flushes them to disk. writeFileAtomically uses QSaveFile for
 * names Qt can spell and writeBesideAndRename for names with escaped bytes; both write a complete
 * copy before it replaces the target. moveFileInPlace renames, or copies across file systems, and
 * always removes the source. makeWritesDurable syncs each file system once. s_failWrites, set by
 * testing::failNextWrites, makes writes fail after the data is written.
 */
#include "platform/core/SaveFile.h"

#include "platform/core/FileName.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bvt {

// Counts down one per write it fails, so a count of 2 fails exactly the next two writes.
static int s_failWrites = 0;

namespace testing {
void failNextWrites(int count) { s_failWrites = count; }
} // namespace testing

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// QSaveFile for a name that Qt cannot spell (bytes that are not UTF-8): a whole copy beside the
// target, renamed over it once it is complete and on the disk.
bool writeBesideAndRename(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray target = encodeFileName(path);
    const qsizetype slash = target.lastIndexOf('/');
    // The temporary file lies in the target's folder so the final rename stays on one file system:
    // "/data/x" gives "/data/.bvt-XXXXXX".
    QByteArray pattern = (slash >= 0 ? target.left(slash + 1) : QByteArray()) + ".bvt-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat old {};
    mode_t mode = 0;
    // An existing target keeps its mode; a new one gets 0666 minus the umask, read by setting and
    // restoring it, so umask 022 gives 0644.
    if (::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    qsizetype written = 0;
    errno = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // An interrupted write is retried; a zero or failed write ends the loop.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    int err = 0;
    // A short write without errno is reported as a full disk.
    if (written != bytes.size())
        err = errno ? errno : ENOSPC;
    else if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    // The test failure hits after the data is written and synced, as a full disk at commit would.
    if (err == 0 && s_failWrites > 0) {
        --s_failWrites;
        err = ENOSPC;
    }
    // The rename happens only after fsync, so the target is replaced only by a complete copy.
    if (err == 0 && std::rename(pattern.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        *error = err == ENOSPC ? QStringLiteral("Nicht genügend Speicherplatz auf dem Datenträger") : systemError(err);
        ::unlink(pattern.constData());
        return false;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // A directory or read-only target is refused before any temporary file is written.
    const FileStatus status = fileStatus(path);
    if (status.exists && (status.isDir || !status.writable)) {
        *error = QStringLiteral("Zugriff verweigert");
        return false;
    }
    if (holdsForeignBytes(path))
        return writeBesideAndRename(path, bytes, error);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // cancelWriting discards the temporary file, leaving the target unchanged.
    if (s_failWrites > 0) {
        --s_failWrites;
        file.cancelWriting();
        *error = QStringLiteral("Nicht genügend Speicherplatz auf dem Datenträger");
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

bool renameOver(const QString &source, const QString &target, int *err)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    *err = errno;
    return false;
}

// A whole copy in the target's folder, renamed over the target once it is complete.
bool copyBesideAndRename(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    // QTemporaryFile removes the copy when it goes out of scope, which cleans up every early
    // return.
    QTemporaryFile copy(QFileInfo(target).absolutePath() + QStringLiteral("/.bvt-XXXXXX"));
    if (!in.open(QIODevice::ReadOnly) || !copy.open()) {
        *error = in.isOpen() ? copy.errorString() : in.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        // An empty block with an error is a read failure; an empty block without one is the end.
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            *error = in.errorString();
            return false;
        }
        if (copy.write(block) != block.size()) {
            *error = copy.errorString();
            return false;
        }
    }
    if (!copy.flush()) {
        *error = copy.errorString();
        return false;
    }
    // The copy takes the source's permissions before it replaces the target.
    copy.setPermissions(in.permissions());
    int err = 0;
    if (!renameOver(copy.fileName(), target, &err)) {
        *error = systemError(err);
        return false;
    }
    // After the rename the name belongs to the target, so auto-removal must not delete it.
    copy.setAutoRemove(false);
    return true;
}

} // namespace

bool moveFileInPlace(const QString &source, const QString &target, QString *error)
{
    int err = 0;
    if (renameOver(source, target, &err))
        return true;
    bool moved = false;
    // Only a move across file systems is copied; any other rename error is final.
    if (err == EXDEV)
        moved = copyBesideAndRename(source, target, error);
    else
        *error = systemError(err);
    // The source is removed whether the move succeeded or not.
    QFile::remove(source);
    return moved;
}

bool makeWritesDurable(const QStringList &paths, QString *error)
{
    // Device ids already synced: three paths on two file systems cost two syncfs calls.
    QSet<dev_t> synced;
    bool ok = true;
    for (const QString &path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = path + QStringLiteral(": ") + systemError(errno);
            ok = false;
            // One failed path does not stop the others; error holds the last failure.
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && !synced.contains(st.st_dev)) {
            synced.insert(st.st_dev);
            if (::syncfs(fd) != 0) {
                *error = path + QStringLiteral(": ") + systemError(errno);
                ok = false;
            }
        }
        ::close(fd);
    }
    return ok;
}

} // namespace bvt
