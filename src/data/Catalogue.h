#pragma once
// The in-memory skill catalogue: SkillTable (14 parallel text columns), ClassList,
// AttributeList with AttributeClassList, and ChapterList. Filled once, then only read.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bvt {

// An ordered list of texts kept in one block of bytes (a large catalogue stays compact).
class TextList final {
public:
    void clear();
    // Texts appended later that lie inside source are kept as references into it, not copied.
    void setSource(const QByteArray &source) { m_source = source; }
    void reserve(qsizetype entries) { m_cells.reserve(size_t(entries)); }
    void append(QByteArrayView text)
    {
        const uintptr_t off =
            reinterpret_cast<uintptr_t>(text.data()) - reinterpret_cast<uintptr_t>(m_source.constData());
        const auto sourceSize = uintptr_t(m_source.size());
        if (!text.isEmpty() && off < sourceSize && uintptr_t(text.size()) <= sourceSize - off
            && sourceSize < kInSource) {
            m_index.reset();
            m_cells.push_back(Cell{uint32_t(off) | kInSource, uint32_t(text.size())});
            return;
        }
        appendOutsideSource(text);
    }
    // Appends the entries first … first + count − 1 of this list again.
    void appendCopies(int first, int count);
    // Keeps the first size entries.
    void truncate(int size);
    int size() const { return int(m_cells.size()); }
    QByteArrayView at(int index) const
    {
        const Cell c = m_cells[size_t(index)];
        const char *base = (c.off & kInSource) ? m_source.constData() : m_blob.constData();
        return QByteArrayView(base + (c.off & ~kInSource), c.len);
    }
    // The first entry equal to the text when letter case is ignored; -1 when none is.
    int indexOfIgnoreCase(QByteArrayView text) const;
    size_t memoryBytes() const;
    qsizetype sourceBytes() const { return m_source.size(); }

private:
    struct Cell {
        uint32_t off;
        uint32_t len;
    };
    static constexpr uint32_t kInSource = 0x80000000u;
    void appendOutsideSource(QByteArrayView text);
    QByteArray m_source;
    QByteArray m_blob;
    std::vector<Cell> m_cells;
    mutable std::unique_ptr<QHash<QByteArray, int>> m_index; // upper-cased text -> first index
};

class Catalogue final {
public:
    static constexpr int kColumns = 14;
    enum Column {
        Name = 0,
        Class = 1,
        Type = 2,
        Attribute = 3,
        Chapter = 4,
        Number = 5,
        Description = 6,
        Picture = 7,
        PictureMd5 = 8,
        Upkeep = 9,
        Energy = 10,
        Activation = 11,
        Recharge = 12,
        Adrenaline = 13
    };
    // The largest catalogue the tools make (bvt-tool synth).
    static constexpr int kMaxEntries = 1000000;

    using StepReport = std::function<void(const char *statusKey)>;

    // Reads the four catalogue files of the program folder; reports each step before it reads.
    // Throws FileError when a file cannot be opened.
    void LoadCatalogue(const StepReport &report = {});
    void clear();
    // Replaces the 14 skill columns (nothing else) with the rows of a skills file's text, read as
    // LoadCatalogue reads res/skills.txt; the cells point into the text, which the columns keep.
    // lfOnly: the lines end with LF alone, as in an unscrambled data file.
    void readSkillRows(const QByteArray &text, bool lfOnly);

    bool ListsLoaded() const;
    int rowCount() const { return m_columns[0].size(); }
    QByteArrayView cell(int column, int row) const { return m_columns[size_t(column)].at(row); }
    const TextList &column(int c) const { return m_columns[size_t(c)]; }
    const TextList &classList() const { return m_classes; }
    const TextList &attributeList() const { return m_attributes; }
    const TextList &attributeClassList() const { return m_attributeClasses; }
    const TextList &chapterList() const { return m_chapters; }
    size_t memoryBytes() const;

    // Direct filling, for tools and tests that build a catalogue without files.
    TextList &mutableColumn(int c) { return m_columns[size_t(c)]; }
    TextList &mutableClassList() { return m_classes; }
    TextList &mutableAttributeList() { return m_attributes; }
    TextList &mutableAttributeClassList() { return m_attributeClasses; }
    TextList &mutableChapterList() { return m_chapters; }

private:
    void loadSkills(const StepReport &report);
    void loadClasses(const StepReport &report);
    void loadAttributes(const StepReport &report);
    void loadChapters(const StepReport &report);

    std::array<TextList, kColumns> m_columns;
    TextList m_classes;
    TextList m_attributes;
    TextList m_attributeClasses;
    TextList m_chapters;
};

// The catalogue of the run (owned for the whole run; start-up fills it).
Catalogue &catalogue();
bool ListsLoaded();

} // namespace bvt
