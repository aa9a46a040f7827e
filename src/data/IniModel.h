#pragma once
// The INI model of every structured file: ordered sections of ordered lines, section names and
// keys compared without regard to letter case through hash tables, values kept as raw bytes
// (Windows-1252) so that every file round-trips byte for byte.
#include "data/IniText.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace bvt {

class IniModel final {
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
        uint32_t entries = 0;      // lines with a key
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

} // namespace bvt
