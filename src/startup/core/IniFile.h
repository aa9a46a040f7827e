#pragma once
// The INI model of every structured file: ordered sections of ordered lines, section names and
// keys compared without regard to letter case through hash tables, values kept as raw bytes
// (Windows-1252) so that every file round-trips byte for byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace bvt {

// Upper-case of a Windows-1252 byte (ASCII and the accented letters).
unsigned char upperAnsi(unsigned char c);
bool equalsIgnoreCase(QByteArrayView a, QByteArrayView b);
// Removes every byte with a code of 32 or below from both ends.
QByteArrayView trimmedIni(QByteArrayView text);
// The INI integer rule: decimal with optional sign, or hexadecimal after "$" (or "0x"/"0X").
bool parseIniInteger(QByteArrayView text, int32_t *value);

class IniModel {
public:
    IniModel();

    // Loading (the lines are cut by the caller; each is trimmed here).
    void clear();
    void loadLine(QByteArrayView line);
    // Plain form: CR LF, LF or CR end a line; the last line needs no end.
    void loadPlainText(const QByteArray &text);
    // Unscrambled data-file text: LF ends a line; whatever follows the last LF is dropped.
    void loadLfText(const QByteArray &text);

    // Writing the model out: "[name]", the lines as held, one empty line; each line followed by eol.
    QByteArray writeOut(QByteArrayView eol) const;

    // A view that stays valid until the model changes; found reports whether the entry exists.
    QByteArrayView value(QByteArrayView section, QByteArrayView key, bool *found) const;
    // The same lookup in two halves, for readers that take many keys of one section.
    int sectionIndex(QByteArrayView section) const { return findSection(section); }
    QByteArrayView valueIn(int sectionIndex, QByteArrayView key, bool *found) const;
    QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView def) const;
    int32_t readInteger(QByteArrayView section, QByteArrayView key, int32_t def) const;
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeInteger(QByteArrayView section, QByteArrayView key, int32_t value);
    void deleteKey(QByteArrayView section, QByteArrayView key);
    // Removes every line of the section; the section itself stays in place.
    void clearSection(QByteArrayView section);
    bool sectionExists(QByteArrayView section) const;
    bool valueExists(QByteArrayView section, QByteArrayView key) const;

    // The bytes that entries point into (for readers that keep views of a loaded file).
    const QByteArray &arena() const { return m_arena; }
    int sectionCount() const { return int(m_sections.size()); }
    QByteArray sectionName(int index) const;
    // The keys of the section's entries in order (bare texts left out).
    std::vector<QByteArray> keys(QByteArrayView section) const;

private:
    struct Span {
        uint32_t off = 0;
        uint32_t len = 0;
    };
    struct Line {
        uint32_t section;
        Span key;   // the whole text for a bare line
        Span value; // off == kBare for a bare line
    };
    struct Section {
        Span name;
        std::vector<uint32_t> lines;
    };
    static constexpr uint32_t kBare = UINT32_MAX;
    static constexpr uint32_t kEmpty = 0;
    static constexpr uint32_t kDeleted = UINT32_MAX;

    QByteArrayView view(Span s) const { return QByteArrayView(m_arena.constData() + s.off, s.len); }
    Span store(QByteArrayView text);
    void adoptText(const QByteArray &text);
    int findSection(QByteArrayView name) const;
    int addSection(QByteArrayView name);
    int64_t findLine(int section, QByteArrayView key) const;
    void indexSection(uint32_t index);
    void indexLine(uint32_t index);
    void indexLineUnlessPresent(uint32_t index);
    void unindexLine(uint32_t index);
    void growSectionTable();
    void growKeyTable();
    static uint32_t hashName(QByteArrayView name, uint32_t seed);

    QByteArray m_arena;
    std::vector<Section> m_sections;
    std::vector<Line> m_lines;
    std::vector<uint32_t> m_sectionTable; // section index + 1, 0 empty
    std::vector<uint32_t> m_keyTable;     // line index + 1, 0 empty, kDeleted tombstone
    size_t m_keyUsed = 0;                 // filled slots, tombstones included
    int m_current = -1;                   // section that loadLine appends to
};

// The plain in-memory INI file: loads an existing file, never touches the disk until UpdateFile.
class TMemIniFile {
public:
    // Loads the plain file at path when it exists; throws FileError when it cannot be read.
    explicit TMemIniFile(const QString &path);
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
    void WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
    {
        m_model.writeString(section, key, value);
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
class THashIniFile : public TMemIniFile {
public:
    // Creates the file empty when it is missing; throws FileError when it cannot be created or read.
    explicit THashIniFile(const QString &path);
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

// The entry point for data files: plain in raw mode or when asked, else scrambled. Caller owns.
std::unique_ptr<TMemIniFile> OpenDataIni(const QString &path, bool plain = false);

} // namespace bvt
