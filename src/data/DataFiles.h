#pragma once
// Data files on disk: the in-memory INI files that load and store a model, the scrambling of the
// data files, and the readers with their size limits.
#include "data/IniModel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace bvt {

// The plain in-memory INI file: loads an existing file, never touches the disk until UpdateFile.
// Files larger than this are refused before they are read (the default: what one read can hold).
inline constexpr qint64 kNoFileSizeLimit = qint64(INT32_MAX);

class TMemIniFile {
public:
    // Loads the plain file at path when it exists; throws FileError when it cannot be read or is
    // larger than maxBytes.
    explicit TMemIniFile(const QString &path, qint64 maxBytes = kNoFileSizeLimit);
    virtual ~TMemIniFile() = default;
    TMemIniFile(const TMemIniFile &) = delete;
    TMemIniFile &operator=(const TMemIniFile &) = delete;

    QString fileName() const { return m_path; }
    IniModel &model() { return m_model; }
    const IniModel &model() const { return m_model; }

    QByteArray ReadString(QByteArrayView section, QByteArrayView key, QByteArrayView def) const
    {
        return m_model.readString(section, key, def);
    }
    int32_t ReadInteger(QByteArrayView section, QByteArrayView key, int32_t def) const
    {
        return m_model.readInteger(section, key, def);
    }
    bool WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
    {
        return m_model.writeString(section, key, value);
    }
    void WriteInteger(QByteArrayView section, QByteArrayView key, int32_t value)
    {
        m_model.writeInteger(section, key, value);
    }
    void DeleteKey(QByteArrayView section, QByteArrayView key) { m_model.deleteKey(section, key); }
    bool SectionExists(QByteArrayView section) const { return m_model.sectionExists(section); }
    bool ValueExists(QByteArrayView section, QByteArrayView key) const { return m_model.valueExists(section, key); }
    // Writes the whole model to the file; throws FileError and keeps the old file when that fails.
    virtual void UpdateFile();

protected:
    struct NoLoad {};
    TMemIniFile(const QString &path, NoLoad) : m_path(path) {}
    IniModel m_model;
    QString m_path;
};

// A data file in the scrambled form: unscrambled whole on opening, scrambled again when written.
class THashIniFile final : public TMemIniFile {
public:
    // Creates the file empty when it is missing; throws FileError when it cannot be created or read
    // or is larger than maxBytes.
    explicit THashIniFile(const QString &path, qint64 maxBytes = kNoFileSizeLimit);
    void UpdateFile() override;
};

// Every byte XORed with the key byte of the build.
QByteArray XorText(QByteArray text);
uint8_t scrambleKey();
// Size from the directory entry; -1 when nothing is there, 0 for a folder.
qint64 GetFileSize(const QString &path);

// The scrambled file bytes for a model, and a model from scrambled bytes (used by tools too).
QByteArray scrambledBytes(const IniModel &model);
void loadScrambledBytes(IniModel &model, QByteArray bytes);

// The text of a data file as OpenDataIni loads it, for readers that walk the lines themselves
// (forEachIniLine) instead of building a model: unscrambled (lfOnly) or, in raw mode or when asked,
// plain. Like OpenDataIni it creates a missing file in the scrambled form and throws FileError.
struct DataFileText {
    QByteArray text;
    bool lfOnly = false;
};
DataFileText ReadDataFileText(const QString &path, bool plain = false);

// The entry point for data files: plain in raw mode or when asked, else scrambled. Caller owns.
std::unique_ptr<TMemIniFile> OpenDataIni(const QString &path, bool plain = false, qint64 maxBytes = kNoFileSizeLimit);

} // namespace bvt
