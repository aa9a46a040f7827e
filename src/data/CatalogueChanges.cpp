/*
 * Compares two skill tables by pairing rows that share a skill number. compareSkillTables first
 * threads every earlier row into a per-number queue held in NumberTable, where the `next` vector
 * links the rows of one number in row order. It then walks the later table and takes the head of
 * the matching queue for each row. A missing or used-up queue gives an added change, and paired
 * rows that differ give a changed one with a column bit set. Earlier rows never paired become
 * removals, and sortChanges orders the whole list at the end. loadSkillFile reads one skills file
 * into a catalogue's columns so it can be compared.
 */
#include "data/CatalogueChanges.h"

#include "data/IniFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace bvt {

namespace {

const QByteArray kNone = QByteArrayLiteral("None");

// Rows whose number reads this text are not skills and are skipped on both sides.
bool isSkillNumber(QByteArrayView number) { return number != QByteArrayView(kNone); }

// The rows of one number in the earlier table, oldest first, as a queue through `next`.
struct RowQueue {
    QByteArrayView number;
    // The next unpaired earlier row of the number. It follows `next` as rows are taken and becomes
    // -1 once every row has been paired.
    int head;
    // The last row appended, where add links the next one.
    int tail;
};

// The numbers of the earlier table in an open-addressing table: at 100,000 skills a general hash
// map with its hashing and one allocation per entry took most of the comparison's time.
class NumberTable final {
public:
    explicit NumberTable(int expected)
    {
        // Picks a power of two at least twice the expected count, so the table is at most half
        // full and probing always reaches an empty slot. For example, 100 rows give 256 slots,
        // because 128 is still below 200.
        size_t size = 16;
        while (size < size_t(expected) * 2)
            size *= 2;
        m_slots.assign(size, 0);
    }

    // The queue of the number; null when the earlier table has no row with it.
    RowQueue *find(QByteArrayView number)
    {
        // The slot probe returns is either this number's or the first empty one, so 0 means the
        // number is absent.
        const uint32_t slot = m_slots[probe(number)];
        return slot ? &m_queues[slot - 1] : nullptr;
    }

    // Appends a row of the earlier table to its number's queue; next links the rows of a queue.
    void add(QByteArrayView number, int row, std::vector<int> &next)
    {
        uint32_t &slot = m_slots[probe(number)];
        // A new number starts a queue with only this row. The slot stores the queue index plus
        // one, so 0 still means empty.
        if (!slot) {
            m_queues.push_back({number, row, row});
            slot = uint32_t(m_queues.size());
            return;
        }
        RowQueue &queue = m_queues[slot - 1];
        // The caller adds rows in ascending order, so appending at the tail keeps each queue
        // oldest first.
        next[size_t(queue.tail)] = row;
        queue.tail = row;
    }

private:
    size_t probe(QByteArrayView number) const
    {
        // FNV-1a: numbers are short decimal texts.
        uint64_t hash = 14695981039346656037ull;
        for (char c : number)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        const size_t mask = m_slots.size() - 1;
        // Folds the high bits in before masking, because the mask keeps only the low bits.
        size_t at = size_t(hash ^ (hash >> 29)) & mask;
        // Linear probing steps past slots of other numbers until it reaches this number's slot or
        // an empty one. Entries are never removed, so a search cannot stop early at a gap.
        while (m_slots[at] && m_queues[m_slots[at] - 1].number != number)
            at = (at + 1) & mask;
        return at;
    }

    std::vector<uint32_t> m_slots; // queue index + 1; 0 is empty
    std::vector<RowQueue> m_queues;
};

// The sort key of a number, parsed once per change rather than once per comparison.
struct NumberOrder {
    bool integer = false;
    qint64 value = 0;
    QByteArrayView text;
};

NumberOrder numberOrder(QByteArrayView number)
{
    NumberOrder order;
    order.text = number;
    order.value = number.toLongLong(&order.integer);
    return order;
}

bool numberLess(const NumberOrder &a, const NumberOrder &b)
{
    // Integers sort before non-integers. Integers compare by value, so "9" comes before "10".
    // Equal values such as "7" and "07", and two non-integers, fall back to their bytes.
    if (a.integer != b.integer)
        return a.integer;
    if (a.integer && a.value != b.value)
        return a.value < b.value;
    return a.text < b.text;
}

uint16_t differingColumns(const Catalogue &before, int beforeRow, const Catalogue &after, int afterRow)
{
    // Sets bit c for each compared column whose cells differ. Column 5 is never tested, so its bit
    // stays clear. All 14 bits fit in uint16_t.
    uint16_t bits = 0;
    for (int c : comparedColumns())
        if (before.cell(c, beforeRow) != after.cell(c, afterRow))
            bits |= uint16_t(1u << c);
    return bits;
}

void sortChanges(std::vector<SkillChange> &changes)
{
    // Sorts an index vector against precomputed keys and then moves the changes into that order.
    // The stable sort keeps changes of the same number and kind in the order they were produced,
    // which is row order.
    std::vector<NumberOrder> orders;
    orders.reserve(changes.size());
    for (const SkillChange &change : changes)
        orders.push_back(numberOrder(change.number));
    std::vector<size_t> order(changes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (numberLess(orders[a], orders[b]))
            return true;
        if (numberLess(orders[b], orders[a]))
            return false;
        // Equal numbers fall back to kind, whose declaration order gives removed, then added, then
        // changed.
        return changes[a].kind < changes[b].kind;
    });
    std::vector<SkillChange> sorted;
    sorted.reserve(changes.size());
    for (size_t i : order)
        sorted.push_back(std::move(changes[i]));
    changes = std::move(sorted);
}

} // namespace

const QList<int> &comparedColumns()
{
    // Built once on the first call and shared: columns 0 to 4 and 6 to 13, thirteen in all.
    static const QList<int> columns = [] {
        QList<int> list;
        for (int c = 0; c < Catalogue::kColumns; ++c)
            if (c != Catalogue::Number)
                list.append(c);
        return list;
    }();
    return columns;
}

QList<int> changedColumns(const SkillChange &change)
{
    QList<int> columns;
    for (int c : comparedColumns())
        if (change.columnChanged(c))
            columns.append(c);
    return columns;
}

CatalogueComparison compareSkillTables(const Catalogue &before, const Catalogue &after)
{
    const TextList &beforeNumbers = before.column(Catalogue::Number);
    const TextList &afterNumbers = after.column(Catalogue::Number);
    const int beforeRows = before.rowCount();

    // Every number of the earlier table with its rows in order.
    std::vector<int> next(size_t(beforeRows), -1);
    // Sized from the whole earlier row count, "None" rows included, so the table never becomes
    // more than half full.
    NumberTable numbers(beforeRows);
    for (int r = 0; r < beforeRows; ++r) {
        const QByteArrayView number = beforeNumbers.at(r);
        if (isSkillNumber(number))
            numbers.add(number, r, next);
    }

    CatalogueComparison result;
    std::vector<bool> paired(size_t(beforeRows), false);
    for (int a = 0; a < after.rowCount(); ++a) {
        const QByteArrayView number = afterNumbers.at(a);
        if (!isSkillNumber(number))
            continue;
        RowQueue *queue = numbers.find(number);
        // Covers a number with no queue, or with all its earlier rows already paired. For example,
        // if number 12 stands twice before and three times after, the first two rows pair in order
        // and the third later row is added.
        if (!queue || queue->head < 0) {
            result.changes.push_back({SkillChange::Kind::Added, number.toByteArray(), -1, a, 0});
            ++result.added;
            continue;
        }
        const int b = queue->head;
        queue->head = next[size_t(b)];
        // Marks the row so the final pass does not report it as removed.
        paired[size_t(b)] = true;
        // Paired rows with identical compared columns produce no entry.
        if (const uint16_t columns = differingColumns(before, b, after, a)) {
            result.changes.push_back({SkillChange::Kind::Changed, number.toByteArray(), b, a, columns});
            ++result.changed;
        }
    }
    // Earlier rows left unpaired, because the later table has fewer rows or none with their
    // number, are reported as removed in row order.
    for (int b = 0; b < beforeRows; ++b) {
        const QByteArrayView number = beforeNumbers.at(b);
        if (!paired[size_t(b)] && isSkillNumber(number)) {
            result.changes.push_back({SkillChange::Kind::Removed, number.toByteArray(), b, -1, 0});
            ++result.removed;
        }
    }
    sortChanges(result.changes);
    return result;
}

bool loadSkillFile(const QString &path, bool plain, Catalogue &into, QString *error, qint64 maxBytes)
{
    const QFileInfo info(path);
    // Tells a missing path apart from one that exists but is not a regular file, such as a folder.
    if (!info.isFile()) {
        *error = path + (info.exists() ? QStringLiteral(": keine Datei") : QStringLiteral(": Datei nicht gefunden"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // The size is checked before anything is read and is capped at the int32 range whatever
    // maxBytes says. The message gives maxBytes in whole MiB, rounded down.
    if (file.size() > std::min(maxBytes, qint64(std::numeric_limits<int32_t>::max()))) {
        *error = path + QString::fromUtf8(": Die Datei ist zu groß (mehr als %1 MiB)").arg(maxBytes / (1024 * 1024));
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // The same reader as the catalogue's, so both sides of a comparison are read alike.
    if (!plain)
        bytes = XorText(std::move(bytes));
    // Unscrambled text has LF-only line ends, while plain text is read with its own line ends. The
    // columns keep `bytes` and point into it.
    into.readSkillRows(bytes, !plain);
    return true;
}

} // namespace bvt
