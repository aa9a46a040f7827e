/*
 * Loads four catalogue lists from data files into TextLists. Entries are addressed by decimal keys
 * or sections counted from 0 up to and including a count, and "None" stands in for each missing
 * entry. Skills form kColumns parallel columns whose cells point into the file text they share;
 * the other lists copy their texts. LoadCatalogue clears everything and loads classes before
 * attributes, because attributes are read one section per class name.
 */
#include "startup/core/Catalogue.h"

#include "platform/core/FileError.h"
#include "startup/core/Folders.h"
#include "startup/core/IniFile.h"

#include <algorithm>
#include <limits>

namespace bvt {

namespace {

QByteArray upperKey(QByteArrayView text)
{
    QByteArray key(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        key[i] = char(upperAnsi(static_cast<unsigned char>(text[i])));
    return key;
}

// Ten digits at most keeps the value within int64_t. Signs, blanks and an empty text are rejected,
// while "007" gives 7.
bool decimalIndex(QByteArrayView text, int64_t *value)
{
    if (text.isEmpty() || text.size() > 10)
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

// The index of the last entry to read for a count. Ordinary counts are read as they stand; a count
// that asks for more than kMaxEntries entries is cut at the last entry present (everything after it
// would read "None"), and never beyond kMaxEntries entries.
int64_t boundedLast(int32_t count, int64_t lastPresent)
{
    // Entries run from 0 up to the returned index inclusive, so a count of 3 reads four entries
    // and a negative count reads none. With a huge count and numeric keys up to 12, the result is
    // 12 unless kMaxEntries - 1 is smaller.
    if (count < 0)
        return -1;
    if (int64_t(count) < Catalogue::kMaxEntries)
        return count;
    return std::min<int64_t>({int64_t(count), std::max<int64_t>(lastPresent, 0), Catalogue::kMaxEntries - 1});
}

int64_t lastNumericKey(const IniModel &model, QByteArrayView section)
{
    int64_t last = -1;
    for (const QByteArray &key : model.keys(section)) {
        int64_t v;
        if (decimalIndex(key, &v))
            last = std::max(last, v);
    }
    return last;
}

int64_t lastNumericSection(const IniModel &model)
{
    int64_t last = -1;
    for (int i = 0; i < model.sectionCount(); ++i) {
        int64_t v;
        if (decimalIndex(model.sectionName(i), &v))
            last = std::max(last, v);
    }
    return last;
}

// kNone never lies in a list's source, so each time it is appended its bytes are copied into the
// list's own storage.
const QByteArray kNone = QByteArrayLiteral("None");

void readList(const IniModel &model, QByteArrayView section, int32_t count, TextList &out)
{
    // The scan for the highest numeric key runs only when the count reaches kMaxEntries.
    const int64_t last = boundedLast(count, count >= Catalogue::kMaxEntries ? lastNumericKey(model, section) : -1);
    for (int64_t j = 0; j <= last; ++j) {
        bool found;
        const QByteArrayView v = model.value(section, QByteArray::number(j), &found);
        // These lists have no source set, so each value is copied; this matters because the file
        // and its model are destroyed when the loading function returns.
        out.append(found ? v : QByteArrayView(kNone));
    }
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

void TextList::append(QByteArrayView text)
{
    // Any append drops the lookup index, which indexOfIgnoreCase rebuilds when it is next needed.
    m_index.reset();
    const char *src = m_source.constData();
    // A text lying wholly inside the source is stored as an offset tagged with the kInSource bit,
    // which works only while the source stays below that bit. Anything else, an empty text
    // included, is copied into the blob.
    if (!text.isEmpty() && !m_source.isEmpty() && text.data() >= src && text.data() + text.size() <= src + m_source.size() &&
        m_source.size() < qsizetype(kInSource)) {
        m_cells.push_back(Cell{uint32_t(text.data() - src) | kInSource, uint32_t(text.size())});
        return;
    }
    // Blob offsets must also stay below kInSource, so that the tag bit stays clear.
    if (qsizetype(m_blob.size()) + text.size() >= qsizetype(kInSource))
        throw SystemError(QStringLiteral("Der Katalog ist zu groß."));
    m_cells.push_back(Cell{uint32_t(m_blob.size()), uint32_t(text.size())});
    m_blob.append(text.data(), text.size());
}

int TextList::indexOfIgnoreCase(QByteArrayView text) const
{
    // Short lists are searched linearly. From 32 entries on, a hash of upper-cased texts is built
    // once and kept until the next append or clear.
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

void Catalogue::loadSkills(const StepReport &report)
{
    auto file = OpenDataIni(programPath(QStringLiteral("res/skills.txt")));
    const IniModel &model = file->model();
    const int32_t n = model.readInteger("Info", "0", 0);
    if (report)
        report("LoadingSkills");
    const int64_t last = boundedLast(n, n >= kMaxEntries ? lastNumericSection(model) : -1);
    // The column keys "0" to kColumns - 1 are built once and reused for every row and every call.
    static const std::array<QByteArray, kColumns> keys = [] {
        std::array<QByteArray, kColumns> k;
        for (int c = 0; c < kColumns; ++c)
            k[size_t(c)] = QByteArray::number(c);
        return k;
    }();
    // The cells point into the unscrambled file text, which the catalogue keeps.
    for (auto &c : m_columns) {
        // setSource comes before the appends, so that values found in the file text are stored as
        // offsets into it rather than copied.
        c.reserve(qsizetype(last + 1));
        c.setSource(model.arena());
    }
    for (int64_t r = 0; r <= last; ++r) {
        const int section = model.sectionIndex(QByteArray::number(r));
        for (int c = 0; c < kColumns; ++c) {
            bool found;
            const QByteArrayView v = model.valueIn(section, keys[size_t(c)], &found);
            m_columns[size_t(c)].append(found ? v : QByteArrayView(kNone));
        }
    }
}

void Catalogue::loadClasses(const StepReport &report)
{
    auto file = OpenDataIni(programPath(QStringLiteral("res/classes.txt")));
    const int32_t n = file->ReadInteger("Info", "0", 0);
    if (report)
        report("LoadingClasses");
    readList(file->model(), "Klassen", n, m_classes);
}

void Catalogue::loadAttributes(const StepReport &report)
{
    auto file = OpenDataIni(programPath(QStringLiteral("res/attributes.txt")));
    if (report)
        report("LoadingAttributes");
    for (int k = 0; k < m_classes.size(); ++k) {
        const QByteArrayView className = m_classes.at(k);
        // Each class section gives its own count under the key Info. Its attributes go into one
        // flat list, and m_attributeClasses gets the class name once per attribute, so index i of
        // both lists describes the same attribute. Example: Info 1 adds two attributes.
        const int32_t m = file->ReadInteger(className, "Info", 0);
        const int before = m_attributes.size();
        readList(file->model(), className, m, m_attributes);
        for (int i = before; i < m_attributes.size(); ++i)
            m_attributeClasses.append(className);
    }
}

void Catalogue::loadChapters(const StepReport &report)
{
    auto file = OpenDataIni(programPath(QStringLiteral("res/chapters.txt")));
    const int32_t n = file->ReadInteger("Info", "0", 0);
    if (report)
        report("LoadingChapters");
    readList(file->model(), "Kapitel", n, m_chapters);
}

bool Catalogue::ListsLoaded() const
{
    // Each list needs at least two entries, which takes a count of 1 or more, because a count of 0
    // still reads entry 0.
    return m_columns[0].size() > 1 && m_classes.size() > 1 && m_attributes.size() > 1 && m_chapters.size() > 1;
}

size_t Catalogue::memoryBytes() const
{
    size_t total = m_classes.memoryBytes() + m_attributes.memoryBytes() + m_attributeClasses.memoryBytes() +
                   m_chapters.memoryBytes();
    for (const auto &c : m_columns)
        total += c.memoryBytes();
    // Every column shares the same file text: count it once.
    if (!m_columns.empty())
        total -= size_t(m_columns[0].sourceBytes()) * (m_columns.size() - 1);
    return total;
}

Catalogue &catalogue()
{
    // Created on first use and kept for the rest of the run.
    static Catalogue instance;
    return instance;
}

bool ListsLoaded() { return catalogue().ListsLoaded(); }

} // namespace bvt
