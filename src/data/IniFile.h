#pragma once
// The INI model of every structured file: ordered sections of ordered lines, section names and
// keys compared without regard to letter case through hash tables, values kept as raw bytes
// (Windows-1252) so that every file round-trips byte for byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace bvt {

// Upper-case of a Windows-1252 byte (ASCII and the accented letters).
unsigned char upperAnsi(unsigned char c);
bool equalsIgnoreCase(QByteArrayView a, QByteArrayView b);
// Removes every byte with a code of 32 or below from both ends.
inline QByteArrayView trimmedIni(QByteArrayView text)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = begin + text.size();
    while (begin < end && *begin <= 32)
        ++begin;
    while (end > begin && end[-1] <= 32)
        --end;
    return QByteArrayView(reinterpret_cast<const char *>(begin), end - begin);
}
// The INI integer rule: decimal with optional sign, or hexadecimal after "$" (or "0x"/"0X").
bool parseIniInteger(QByteArrayView text, int32_t *value);
// True when the text holds a CR or an LF: written into an INI text it would end its line there.
inline bool breaksIniLine(QByteArrayView text)
{
    // Not memchr: an empty view may have no data at all, which memchr must not be given.
    return text.contains('\n') || text.contains('\r');
}
// True when the text, written as a value, reads back as itself: no line break, nothing that
// loading trims off its ends.
inline bool readsBackAsIniValue(QByteArrayView text) { return !breaksIniLine(text) && trimmedIni(text).size() == text.size(); }

// One line of an INI text by the loading rules. The views point into the line given.
struct IniLine {
    enum Kind { Skip, Section, Entry, Bare };
    Kind kind = Skip;
    QByteArrayView name;  // Section: the name between the brackets, trimmed; Bare: the whole text
    QByteArrayView key;   // Entry: the text before the first "=", trimmed
    QByteArrayView value; // Entry: the text after it, trimmed
};
// Trims the line and tells what it is (empty lines and comments are skipped). Lines before the
// first section are skipped by the loaders, not here.
inline IniLine classifyIniLine(QByteArrayView raw)
{
    IniLine l;
    const QByteArrayView line = trimmedIni(raw);
    if (line.isEmpty() || line.front() == ';')
        return l;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
        l.kind = IniLine::Section;
        l.name = trimmedIni(line.sliced(1, line.size() - 2));
        return l;
    }
    const char *eq = static_cast<const char *>(std::memchr(line.data(), '=', size_t(line.size())));
    if (!eq) {
        l.kind = IniLine::Bare;
        l.name = line;
        return l;
    }
    l.kind = IniLine::Entry;
    l.key = trimmedIni(QByteArrayView(line.data(), eq - line.data()));
    l.value = trimmedIni(QByteArrayView(eq + 1, line.data() + line.size() - eq - 1));
    return l;
}

// Cuts a text into the lines that loading reads, in order. Data-file form (lfOnly): each line ends
// with an LF and whatever follows the last LF is dropped. Plain form: CR LF, LF or CR end a line and
// the last line needs no end.
template <typename Visit>
void forEachIniLine(QByteArrayView text, bool lfOnly, Visit &&visit)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    if (lfOnly) {
        while (p < end) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!lf)
                return; // an incomplete last line is dropped
            visit(QByteArrayView(p, lf + 1 - p));
            p = lf + 1;
        }
        return;
    }
    const char *start = p;
    for (; p < end; ++p) {
        if (*p != '\n' && *p != '\r')
            continue;
        visit(QByteArrayView(start, p - start));
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        start = p + 1;
    }
    if (start < end)
        visit(QByteArrayView(start, end - start));
}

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
    // Any argument may be a view into this model (a value read from it, for example). An argument
    // with a line break would write lines of its own into the text: it is refused (false) and the
    // model stays as it was.
    bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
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
    QByteArrayView sectionNameView(int index) const { return view(m_sections[size_t(index)].name); }
    // Lines held in all sections (entries and bare texts).
    size_t lineCount() const { return m_lineCount; }
    // The keys of the section's entries in order (bare texts left out).
    std::vector<QByteArray> keys(QByteArrayView section) const;
    // Calls visit(key, value) for every entry of the section at index, in order (bare texts left out),
    // for readers that take a whole section without a lookup per key.
    template <typename Visit>
    void forEachEntry(int sectionIndex, Visit &&visit) const
    {
        if (sectionIndex < 0)
            return;
        for (uint32_t li = m_sections[size_t(sectionIndex)].first; li != kNoLine; li = m_lines[li].next) {
            const Line &l = m_lines[li];
            if (l.value.off != kBare)
                visit(view(l.key), view(l.value));
        }
    }

    // Steps taken by lookups and inserts so far (table slots probed, lines compared): the work
    // that names built to collide would drive up. Lookups count, so a model is read by one thread
    // at a time, like everything else of the program's files.
    uint64_t probes() const { return m_probes; }

private:
    struct Span {
        uint32_t off = 0;
        uint32_t len = 0;
    };
    struct Line {
        Span key;   // the whole text for a bare line
        Span value; // off == kBare for a bare line
        uint32_t next;
    };
    struct Section {
        Span name;
        uint32_t first = kNoLine; // the section's lines form a list in file order
        uint32_t last = kNoLine;
        uint32_t entries = 0;     // lines with a key
        uint32_t table = kNoTable; // key table, made once the section outgrows a scan
    };
    // Open addressing over line indices + 1; 0 empty, kDeleted a removed entry.
    struct KeyTable {
        std::vector<uint32_t> slots;
        size_t used = 0; // filled slots, removed entries included
    };
    static constexpr uint32_t kBare = UINT32_MAX;
    static constexpr uint32_t kNoLine = UINT32_MAX;
    static constexpr uint32_t kNoTable = UINT32_MAX;
    static constexpr uint32_t kEmpty = 0;
    static constexpr uint32_t kDeleted = UINT32_MAX;
    // Sections with up to this many entries are scanned; larger ones get a key table.
    static constexpr uint32_t kScanLimit = 16;

    // A text to be stored: either already inside the arena (kept as its place) or outside it.
    struct Pending {
        QByteArrayView outside;
        Span inside;
        bool inArena = false;
    };

    QByteArrayView view(Span s) const { return QByteArrayView(m_arena.constData() + s.off, s.len); }
    Pending hold(QByteArrayView text) const;
    Span place(const Pending &text);
    Span store(QByteArrayView text) { return place(hold(text)); }
    void adoptText(const QByteArray &text);
    int findSection(QByteArrayView name) const;
    int addSection(Span name);
    void indexSection(uint32_t index);
    void growSectionTable();
    int64_t findLine(int section, QByteArrayView key) const;
    void appendLine(uint32_t section, Span key, Span value);
    void unlinkLine(uint32_t section, uint32_t line);
    void buildKeyTable(uint32_t section);
    void tableInsertUnlessPresent(KeyTable &table, uint32_t line);
    void tableRemove(KeyTable &table, uint32_t line);
    bool isEntry(uint32_t line) const { return m_lines[line].value.off != kBare; }

    QByteArray m_arena;
    std::vector<Section> m_sections;
    std::vector<Line> m_lines;
    std::vector<KeyTable> m_tables;
    std::vector<uint32_t> m_sectionTable; // section index + 1, 0 empty
    size_t m_lineCount = 0;
    int m_current = -1; // section that loadLine appends to
    mutable uint64_t m_probes = 0;
};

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
class THashIniFile : public TMemIniFile {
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
