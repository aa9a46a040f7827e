#include "data/Catalogue.h"
#include "data/DataFileNames.h"

#include "platform/core/FileError.h"
#include "data/Folders.h"
#include "data/IniFile.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace bvt {

namespace {

QByteArray upperKey(QByteArrayView text)
{
    QByteArray key(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        key[i] = char(upperAnsi(static_cast<unsigned char>(text[i])));
    return key;
}

// The number a list key or row section stands for, spelled as the lists spell it ("0", "1", …,
// no sign, no leading zero): lookups by number find no other spelling.
bool listIndex(QByteArrayView text, int64_t *value)
{
    if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

const QByteArray kNone = QByteArrayLiteral("None");

// Entries missing from a file read "None". A file may have that many more of them than it holds
// lines; a count that needs more than that (it claims entries the file cannot hold) is read only up
// to its last entry present, so loading stays linear in the file's size whatever its counts say.
constexpr int64_t kMissingAllowance = 1024;

// An entry present in a file: its number and what it refers to (a value, or a row's section).
struct Present {
    int64_t index;
    QByteArrayView text;
    int section;
};

// Sorted by number; of entries with the same number the first in the file stays, as a lookup finds it.
void sortAndKeepFirst(std::vector<Present> &present)
{
    const auto byIndex = [](const Present &a, const Present &b) { return a.index < b.index; };
    if (!std::is_sorted(present.begin(), present.end(), byIndex))
        std::stable_sort(present.begin(), present.end(), byIndex);
    present.erase(std::unique(present.begin(), present.end(),
                              [](const Present &a, const Present &b) { return a.index == b.index; }),
                  present.end());
}

// How many entries (0 … result − 1) a list of count + 1 entries gets: all of them when the missing
// ones fit the allowance, else up to the last present entry whose missing predecessors fit, and at
// least one. Takes the missing entries it uses from the allowance.
int64_t entriesToRead(const std::vector<Present> &present, int32_t count, int64_t *allowance)
{
    if (count < 0)
        return 0;
    const int64_t all = int64_t(count) + 1;
    const int64_t missing = all - int64_t(present.size());
    if (missing <= *allowance) {
        *allowance -= missing;
        return all;
    }
    int64_t length = 1;
    int64_t held = 0;
    for (size_t i = 0; i < present.size() && present[i].index - int64_t(i) <= *allowance; ++i) {
        length = present[i].index + 1;
        held = int64_t(i) + 1;
    }
    *allowance = std::max<int64_t>(0, *allowance - (length - held));
    return length;
}

std::vector<Present> presentEntries(const IniModel &model, int section, int32_t count)
{
    std::vector<Present> present;
    model.forEachEntry(section, [&](QByteArrayView key, QByteArrayView value) {
        int64_t index;
        if (listIndex(key, &index) && index <= count)
            present.push_back({index, value, section});
    });
    sortAndKeepFirst(present);
    return present;
}

// Appends entries 0 … count of a section (the values of keys "0" … count), "None" for missing ones.
void readList(const IniModel &model, int section, int32_t count, int64_t *allowance, TextList &out)
{
    const std::vector<Present> present = presentEntries(model, section, count);
    const int64_t length = entriesToRead(present, count, allowance);
    out.reserve(out.size() + qsizetype(length));
    size_t next = 0;
    for (int64_t j = 0; j < length; ++j) {
        if (next < present.size() && present[next].index == j)
            out.append(present[next++].text);
        else
            out.append(kNone);
    }
}

int32_t countOf(const IniModel &model, int section, QByteArrayView key)
{
    bool found;
    const QByteArrayView v = model.valueIn(section, key, &found);
    int32_t count;
    return found && parseIniInteger(v, &count) ? count : 0;
}

} // namespace

// ---- TextList ---------------------------------------------------------------------------------

void TextList::clear()
{
    m_source.clear();
    m_blob.clear();
    m_cells.clear();
    m_index.reset();
}

void TextList::appendOutsideSource(QByteArrayView text)
{
    m_index.reset();
    // The same text as the entry before (a run of "None", one class name per attribute) shares it.
    if (!m_cells.empty() && !(m_cells.back().off & kInSource) && m_cells.back().len == uint32_t(text.size())
        && at(size() - 1) == text) {
        m_cells.push_back(m_cells.back());
        return;
    }
    if (qsizetype(m_blob.size()) + text.size() >= qsizetype(kInSource))
        throw SystemError(QStringLiteral("Der Katalog ist zu groß."));
    m_cells.push_back(Cell{uint32_t(m_blob.size()), uint32_t(text.size())});
    m_blob.append(text.data(), text.size());
}

void TextList::truncate(int size)
{
    m_index.reset();
    if (size_t(size) < m_cells.size())
        m_cells.resize(size_t(size));
}

void TextList::appendCopies(int first, int count)
{
    m_index.reset();
    m_cells.reserve(m_cells.size() + size_t(count));
    for (int i = first; i < first + count; ++i)
        m_cells.push_back(m_cells[size_t(i)]);
}

int TextList::indexOfIgnoreCase(QByteArrayView text) const
{
    if (size() < 32) {
        for (int i = 0; i < size(); ++i)
            if (equalsIgnoreCase(at(i), text))
                return i;
        return -1;
    }
    if (!m_index) {
        m_index = std::make_unique<QHash<QByteArray, int>>();
        m_index->reserve(size());
        // Walk backwards so that the first of equal texts wins.
        for (int i = size() - 1; i >= 0; --i)
            (*m_index)[upperKey(at(i))] = i;
    }
    return m_index->value(upperKey(text), -1);
}

size_t TextList::memoryBytes() const
{
    // The shared source is counted once by whoever reports the file; here only what the list adds.
    return size_t(m_source.size()) + size_t(m_blob.capacity()) + m_cells.capacity() * sizeof(Cell);
}

// ---- Catalogue --------------------------------------------------------------------------------

void Catalogue::clear()
{
    for (auto &c : m_columns)
        c.clear();
    m_classes.clear();
    m_attributes.clear();
    m_attributeClasses.clear();
    m_chapters.clear();
}

void Catalogue::LoadCatalogue(const StepReport &report)
{
    clear();
    loadSkills(report);
    loadClasses(report);
    loadAttributes(report);
    loadChapters(report);
}

namespace {

// The rows of res/skills.txt, taken line by line from the file's text: res/skills.txt is by far the
// largest file, and one pass over its lines is much cheaper than a model with a lookup per cell.
// Gives what the lookups give: the count is the first key "0" of the first section "Info", row r
// is the first section named r, and its cells are the first entries keyed "0" … "13".
// Rows that come in order 0, 1, 2, … go straight into the columns; the rest (gaps, repeats, rows
// out of order) are kept aside and put in place at the end.
class SkillRowsReader final {
public:
    SkillRowsReader(const QByteArray &text, std::array<TextList, Catalogue::kColumns> &columns)
        : m_text(text), m_columns(columns)
    {}

    void line(QByteArrayView raw)
    {
        const IniLine l = classifyIniLine(raw);
        if (l.kind == IniLine::Section)
            openSection(l.name);
        else if (l.kind == IniLine::Entry)
            entry(l.key, l.value);
    }

    // Completes the columns once every line is read.
    void finish()
    {
        closeRow();
        const int32_t n = m_count;
        const int64_t inOrder = m_columns[0].size();
        if (n < inOrder) {
            for (auto &c : m_columns)
                c.truncate(int(std::max<int32_t>(n + 1, 0)));
            return;
        }
        std::erase_if(m_asideRows, [n, inOrder](const Present &p) { return p.index < inOrder || p.index > n; });
        sortAndKeepFirst(m_asideRows);
        std::vector<Present> present;
        present.reserve(size_t(inOrder) + m_asideRows.size());
        for (int64_t r = 0; r < inOrder; ++r)
            present.push_back({r, {}, -1});
        present.insert(present.end(), m_asideRows.begin(), m_asideRows.end());
        int64_t allowance = m_sections + kMissingAllowance;
        const int64_t rowCount = entriesToRead(present, n, &allowance);
        size_t next = size_t(inOrder);
        for (int64_t r = inOrder; r < rowCount; ++r) {
            const bool held = next < present.size() && present[next].index == r;
            for (int c = 0; c < Catalogue::kColumns; ++c)
                m_columns[size_t(c)].append(held ? asideCell(present[next], c) : QByteArrayView(kNone));
            next += held;
        }
    }

private:
    struct Cell {
        uint32_t off;
        uint32_t len;
    };
    static constexpr uint32_t kMissing = UINT32_MAX;
    enum Kind { Outside, Info, Row, Other };

    QByteArrayView view(Cell c) const
    {
        return c.len == kMissing ? QByteArrayView(kNone) : QByteArrayView(m_text.constData() + c.off, c.len);
    }
    QByteArrayView asideCell(const Present &row, int column) const
    {
        return view(m_asideCells[size_t(row.section) * Catalogue::kColumns + size_t(column)]);
    }

    void openSection(QByteArrayView name)
    {
        closeRow();
        ++m_sections;
        int64_t r;
        if (!m_infoSeen && equalsIgnoreCase(name, "Info")) {
            m_infoSeen = true;
            m_kind = Info;
        } else if (listIndex(name, &r)) {
            m_kind = Row;
            m_row = r;
            m_taken = 0;
            m_cells.fill(Cell{0, kMissing});
        } else {
            m_kind = Other;
        }
    }

    void closeRow()
    {
        if (m_kind != Row)
            return;
        m_kind = Other;
        if (!m_irregular && m_row == m_columns[0].size()) {
            for (int c = 0; c < Catalogue::kColumns; ++c)
                m_columns[size_t(c)].append(view(m_cells[size_t(c)]));
            return;
        }
        // From the first row out of order on, rows are kept aside: a later one may repeat it.
        m_irregular = true;
        m_asideRows.push_back({m_row, {}, int(m_asideRows.size())});
        m_asideCells.insert(m_asideCells.end(), m_cells.begin(), m_cells.end());
    }

    void entry(QByteArrayView key, QByteArrayView value)
    {
        int64_t c;
        if (m_kind == Row && listIndex(key, &c) && c < Catalogue::kColumns && !(m_taken & (1u << c))) {
            m_taken |= 1u << c;
            m_cells[size_t(c)] = Cell{uint32_t(value.data() - m_text.constData()), uint32_t(value.size())};
        } else if (m_kind == Info && !m_countSeen && key == "0") {
            m_countSeen = true;
            if (!parseIniInteger(value, &m_count))
                m_count = 0;
            // Room for the rows counted, as far as the file can hold them (a row takes at least
            // the 4 bytes of "[0]" and its line end).
            if (m_count >= 0 && int64_t(m_count) < m_text.size() / 4)
                for (auto &column : m_columns)
                    column.reserve(qsizetype(m_count) + 1);
        }
    }

    const QByteArray &m_text;
    std::array<TextList, Catalogue::kColumns> &m_columns;
    Kind m_kind = Outside;
    bool m_infoSeen = false;
    bool m_countSeen = false;
    bool m_irregular = false;
    int32_t m_count = 0;
    int64_t m_sections = 0;
    int64_t m_row = 0;
    uint32_t m_taken = 0;
    std::array<Cell, Catalogue::kColumns> m_cells{};
    std::vector<Present> m_asideRows;
    std::vector<Cell> m_asideCells;
};

} // namespace

void Catalogue::loadSkills(const StepReport &report)
{
    const DataFileText file = ReadDataFileText(programPath(files::SkillList));
    if (report)
        report("LoadingSkills");
    readSkillRows(file.text, file.lfOnly);
}

void Catalogue::readSkillRows(const QByteArray &text, bool lfOnly)
{
    for (auto &c : m_columns) {
        c.clear();
        c.setSource(text);
    }
    SkillRowsReader reader(text, m_columns);
    forEachIniLine(text, lfOnly, [&reader](QByteArrayView line) { reader.line(line); });
    reader.finish();
}

void Catalogue::loadClasses(const StepReport &report)
{
    auto file = OpenDataIni(programPath(files::ClassList));
    const IniModel &model = file->model();
    const int32_t n = model.readInteger("Info", "0", 0);
    if (report)
        report("LoadingClasses");
    int64_t allowance = int64_t(model.lineCount()) + kMissingAllowance;
    readList(model, model.sectionIndex("Klassen"), n, &allowance, m_classes);
}

void Catalogue::loadAttributes(const StepReport &report)
{
    auto file = OpenDataIni(programPath(files::AttributeList));
    const IniModel &model = file->model();
    if (report)
        report("LoadingAttributes");
    int64_t allowance = int64_t(model.lineCount()) + kMissingAllowance;
    // Classes that share a section (the same name, or names differing only in letter case) take
    // its list as read the first time. Repeating it is bounded too: past this many entries in all,
    // a repeated class adds nothing (its attributes are in the list already).
    const int64_t repeatLimit = int64_t(model.lineCount()) + m_classes.size() + kMissingAllowance;
    std::unordered_map<int, std::pair<int, int>> firstRead; // section -> (first entry, entries)
    for (int k = 0; k < m_classes.size(); ++k) {
        const QByteArrayView className = m_classes.at(k);
        const int section = model.sectionIndex(className);
        const int before = m_attributes.size();
        const auto seen = section >= 0 ? firstRead.find(section) : firstRead.end();
        if (seen != firstRead.end()) {
            const auto [first, entries] = seen->second;
            if (int64_t(before) + entries > repeatLimit)
                continue;
            m_attributes.appendCopies(first, entries);
        } else {
            readList(model, section, countOf(model, section, "Info"), &allowance, m_attributes);
            if (section >= 0)
                firstRead.emplace(section, std::make_pair(before, m_attributes.size() - before));
        }
        m_attributeClasses.reserve(m_attributes.size());
        for (int i = before; i < m_attributes.size(); ++i)
            m_attributeClasses.append(className);
    }
}

void Catalogue::loadChapters(const StepReport &report)
{
    auto file = OpenDataIni(programPath(files::ChapterList));
    const IniModel &model = file->model();
    const int32_t n = model.readInteger("Info", "0", 0);
    if (report)
        report("LoadingChapters");
    int64_t allowance = int64_t(model.lineCount()) + kMissingAllowance;
    readList(model, model.sectionIndex("Kapitel"), n, &allowance, m_chapters);
}

bool Catalogue::ListsLoaded() const
{
    return m_columns[0].size() > 1 && m_classes.size() > 1 && m_attributes.size() > 1 && m_chapters.size() > 1;
}

size_t Catalogue::memoryBytes() const
{
    size_t total = m_classes.memoryBytes() + m_attributes.memoryBytes() + m_attributeClasses.memoryBytes()
                   + m_chapters.memoryBytes();
    for (const auto &c : m_columns)
        total += c.memoryBytes();
    // Every column shares the same file text: count it once.
    if (!m_columns.empty())
        total -= size_t(m_columns[0].sourceBytes()) * (m_columns.size() - 1);
    return total;
}

Catalogue &catalogue()
{
    static Catalogue instance;
    return instance;
}

bool ListsLoaded() { return catalogue().ListsLoaded(); }

} // namespace bvt
