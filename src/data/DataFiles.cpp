/*
 * Reads and writes the program's data files, either plain or scrambled by XORing each byte with
 * one build-time key byte. The readers take the file's size from its directory entry, refuse it
 * above a limit, then read it whole. The scrambled reader first creates a missing file empty.
 * TMemIniFile and THashIniFile load an IniModel through these readers and write it back
 * atomically. OpenDataIni and ReadDataFileText choose the plain form in raw mode or when asked.
 */
#include "data/DataFiles.h"

#include "data/RunState.h"
#include "platform/core/FileError.h"
#include "platform/core/FileName.h"
#include "platform/core/SaveFile.h"

#include <QFile>
#include <QFileInfo>

#ifndef BVT_KEY_BYTE_VALUE
#define BVT_KEY_BYTE_VALUE 0x5A
#endif

namespace bvt {

uint8_t scrambleKey() { return uint8_t(BVT_KEY_BYTE_VALUE); }

QByteArray XorText(QByteArray text)
{
    const char key = char(scrambleKey());
    char *d = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // The key repeated in all eight bytes, so whole 8-byte chunks are XORed at once and the tail
    // loop handles the rest. For example, 19 bytes take two chunks and three single steps. XOR
    // undoes itself, so the same call both scrambles and unscrambles.
    const uint64_t wide = 0x0101010101010101ull * static_cast<unsigned char>(key);
    for (; i + 8 <= n; i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, d + i, 8);
        chunk ^= wide;
        std::memcpy(d + i, &chunk, 8);
    }
    for (; i < n; ++i)
        d[i] ^= key;
    return text;
}

qint64 GetFileSize(const QString &path)
{
    const FileStatus status = fileStatus(path);
    return status.exists ? status.size : -1;
}

QByteArray scrambledBytes(const IniModel &model)
{
    // The model is written with LF line ends and scrambled, then CRLF is appended unscrambled
    // after it.
    QByteArray bytes = XorText(model.writeOut("\n"));
    bytes.append("\r\n", 2);
    return bytes;
}

void loadScrambledBytes(IniModel &model, QByteArray bytes)
{
    // Cleared first so the model holds only what the bytes contain.
    model.clear();
    model.loadLfText(XorText(std::move(bytes)));
}

static QString tooLargeText(qint64 maxBytes)
{
    // At the no-limit value the message leaves out the size in MiB.
    if (maxBytes >= kNoFileSizeLimit)
        return QString::fromUtf8("Die Datei ist zu groß");
    return QString::fromUtf8("Die Datei ist zu groß (mehr als %1 MiB)").arg(maxBytes / (1024 * 1024));
}

// The size is checked before anything is read: a file that is too large costs no memory.
static QByteArray readWholeFile(const QString &path, qint64 size, qint64 maxBytes)
{
    // A negative size, meaning no file was found, also throws.
    if (size < 0 || size > std::min(maxBytes, kNoFileSizeLimit))
        throw FileError(path, tooLargeText(maxBytes));
    QFile file;
    QString error;
    if (!openFileByName(file, path, QIODevice::ReadOnly, &error))
        throw FileError(path, error);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    // Reads at most the size found earlier, and a size of zero skips the read. A shorter read
    // truncates the array to the bytes actually read.
    const qint64 got = size == 0 ? 0 : file.read(bytes.data(), size);
    if (got < 0)
        throw FileError(path, file.errorString());
    bytes.truncate(qsizetype(got));
    return bytes;
}

static QByteArray readPlainFileIfPresent(const QString &path, qint64 maxBytes)
{
    const FileStatus status = fileStatus(path);
    // A missing path or a folder gives an empty array and nothing is opened.
    return status.exists && !status.isDir ? readWholeFile(path, status.size, maxBytes) : QByteArray();
}

// The scrambled form: a missing file is created empty first; the bytes come back unscrambled.
static QByteArray readScrambledFile(const QString &path, qint64 maxBytes)
{
    // Opening for writing creates the file empty. The QFile closes at the end of the block, before
    // the size is read again.
    if (!fileStatus(path).exists) {
        QFile create;
        QString error;
        if (!openFileByName(create, path, QIODevice::WriteOnly, &error))
            throw FileError(path, error);
    }
    const FileStatus status = fileStatus(path);
    if (status.isDir)
        throw FileError(path, QStringLiteral("Ist ein Ordner"));
    return XorText(readWholeFile(path, status.exists ? status.size : -1, maxBytes));
}

DataFileText ReadDataFileText(const QString &path, bool plain)
{
    if (plain || runState().RawMode)
        return {readPlainFileIfPresent(path, kNoFileSizeLimit), false};
    return {readScrambledFile(path, kNoFileSizeLimit), true};
}

TMemIniFile::TMemIniFile(const QString &path, qint64 maxBytes) : m_path(path)
{
    // Empty text, from a missing or empty file, leaves the model as constructed.
    const QByteArray text = readPlainFileIfPresent(path, maxBytes);
    if (!text.isEmpty())
        m_model.loadPlainText(text);
}

void TMemIniFile::UpdateFile()
{
    QString error;
    // The plain form is written with CRLF line ends.
    if (!writeFileAtomically(m_path, m_model.writeOut("\r\n"), &error))
        throw FileError(m_path, error);
}

// NoLoad skips the base class's plain load, so only the unscrambled LF text is loaded.
THashIniFile::THashIniFile(const QString &path, qint64 maxBytes) : TMemIniFile(path, NoLoad{})
{
    m_model.loadLfText(readScrambledFile(path, maxBytes));
}

void THashIniFile::UpdateFile()
{
    QString error;
    if (!writeFileAtomically(m_path, scrambledBytes(m_model), &error))
        throw FileError(m_path, error);
}

std::unique_ptr<TMemIniFile> OpenDataIni(const QString &path, bool plain, qint64 maxBytes)
{
    if (plain || runState().RawMode)
        return std::make_unique<TMemIniFile>(path, maxBytes);
    return std::make_unique<THashIniFile>(path, maxBytes);
}

} // namespace bvt
