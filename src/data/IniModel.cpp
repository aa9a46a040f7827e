/*
 * Parses INI text into one byte arena that sections and lines refer to by offset spans, rather
 * than each holding its own copy; writes append new text to that arena and never edit it. Sections
 * are found through an open-addressing table keyed by a keyed SipHash of the upper-cased name.
 * Each section's lines form a singly linked list in file order; the list is scanned while small,
 * and a per-section key table takes over once the section passes kScanLimit entries. Repeated
 * section names and keys stay in the lists, but only the first is indexed, so every lookup returns
 * the first one. Removed lines are only unlinked, their text stays in the arena, and writeOut
 * rebuilds the whole text from the lists.
 */
#include "data/IniModel.h"

#include "platform/core/FileError.h"

#include <QString>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace bvt {

namespace {

// Counts every occurrence of byte by jumping from one memchr hit to the next, for sizing in
// adoptText.
size_t countByte(const QByteArray &text, char byte)
{
    size_t count = 0;
    const char *p = text.constData();
    const char *end = p + text.size();
    while ((p = static_cast<const char *>(std::memchr(p, byte, size_t(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    return count;
}

// Names from outside (a shared character file, a list fetched over plain HTTP) must not be able to
// pile up in one slot: they are hashed with SipHash under a key drawn once per process.
const unsigned char *hashKey()
{
    // Built on the first call only. If sodium_init fails, the exception leaves the static
    // uninitialised, so the next call tries again.
    static const std::array<unsigned char, crypto_shorthash_KEYBYTES> key = [] {
        std::array<unsigned char, crypto_shorthash_KEYBYTES> k{};
        if (sodium_init() < 0)
            throw SystemError(QStringLiteral("Die Zufallsquelle ist nicht verfügbar."));
        randombytes_buf(k.data(), k.size());
        return k;
    }();
    return key.data();
}

// The hash of a name as lookups compare it (letter case ignored).
uint64_t nameHash(QByteArrayView name)
{
    // Names are upper-cased before hashing, so names that differ only in letter case land in the
    // same slot as the case-ignoring comparisons need. Names up to 128 bytes use the stack buffer;
    // longer ones use the heap vector.
    unsigned char small[128];
    std::vector<unsigned char> large;
    unsigned char *upper = small;
    if (size_t(name.size()) > sizeof small) {
        large.resize(size_t(name.size()));
        upper = large.data();
    }
    const auto *in = reinterpret_cast<const unsigned char *>(name.data());
    for (qsizetype i = 0; i < name.size(); ++i)
        upper[i] = ansi::kUpper[in[i]];
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, upper, static_cast<unsigned long long>(name.size()), hashKey());
    // Only the first eight output bytes are used; callers mask them down to a table index.
    uint64_t h;
    std::memcpy(&h, out, sizeof h);
    return h;
}

} // namespace

// clear() gives the section table its first 16 slots, so findSection's mask is valid before
// anything is added.
IniModel::IniModel() { clear(); }

void IniModel::clear()
{
    m_arena.clear();
    m_sections.clear();
    m_lines.clear();
    m_tables.clear();
    // Table sizes stay powers of two, so "& mask" wraps probing at the end of the table.
    m_sectionTable.assign(16, kEmpty);
    m_lineCount = 0;
    m_current = -1;
}

IniModel::Pending IniModel::hold(QByteArrayView text) const
{
    Pending p;
    const auto begin = reinterpret_cast<uintptr_t>(m_arena.constData());
    const auto at = reinterpret_cast<uintptr_t>(text.data());
    // Text that already lies in the arena (a loaded file, or a value read from this model) is
    // referenced by its place, which stays right when the arena grows.
    if (!text.isEmpty() && at >= begin && at + uintptr_t(text.size()) <= begin + uintptr_t(m_arena.size())) {
        p.inside = Span{uint32_t(at - begin), uint32_t(text.size())};
        p.inArena = true;
    } else {
        p.outside = text;
    }
    return p;
}

IniModel::Span IniModel::place(const Pending &text)
{
    if (text.inArena)
        return text.inside;
    if (text.outside.isEmpty())
        return Span{0, 0};
    // Keeping the arena below UINT32_MAX - 1 means no offset can equal kBare. A value stored at
    // that offset would otherwise make its line read as bare.
    if (qsizetype(m_arena.size()) + text.outside.size() > qsizetype(std::numeric_limits<uint32_t>::max() - 1))
        throw SystemError(QStringLiteral("INI-Datei zu groß"));
    Span s{uint32_t(m_arena.size()), uint32_t(text.outside.size())};
    m_arena.append(text.outside.data(), text.outside.size());
    return s;
}

// Linear probing always ends: addSection keeps the table less than half full, so an empty slot is
// always reached. The first section with that name is the indexed one.
int IniModel::findSection(QByteArrayView name) const
{
    const size_t mask = m_sectionTable.size() - 1;
    for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        ++m_probes;
        const uint32_t e = m_sectionTable[slot];
        if (e == kEmpty)
            return -1;
        if (equalsIgnoreCase(view(m_sections[e - 1].name), name))
            return int(e - 1);
    }
}

// Takes the first free slot without comparing names; callers have already checked that the name is
// absent.
void IniModel::indexSection(uint32_t index)
{
    const size_t mask = m_sectionTable.size() - 1;
    size_t slot = nameHash(view(m_sections[index].name)) & mask;
    while (m_sectionTable[slot] != kEmpty) {
        ++m_probes;
        slot = (slot + 1) & mask;
    }
    m_sectionTable[slot] = index + 1;
}

void IniModel::growSectionTable()
{
    m_sectionTable.assign(m_sectionTable.size() * 2, kEmpty);
    // Sections are re-indexed in order, and a name already present is skipped, so only the first
    // of any repeated name goes back in. This includes the section addSection has just pushed.
    for (uint32_t i = 0; i < m_sections.size(); ++i)
        if (findSection(view(m_sections[i].name)) < 0)
            indexSection(i);
}

int IniModel::addSection(Span name)
{
    Section s;
    s.name = name;
    m_sections.push_back(s);
    const uint32_t index = uint32_t(m_sections.size() - 1);
    // A repeated section name stays in the file, but lookups find the first one.
    if (findSection(view(name)) < 0) {
        // Example: with 16 slots and 7 sections, adding an 8th gives (8 + 1) * 2 = 18 > 16, so the
        // table grows to 32. Growing indexes the new section itself, so the second lookup returns
        // before it would be indexed twice.
        if ((m_sections.size() + 1) * 2 > m_sectionTable.size()) {
            growSectionTable();
            if (findSection(view(name)) >= 0)
                return int(index);
        }
        indexSection(index);
    }
    return int(index);
}

// Returns int64_t so that -1 can be told apart from every uint32_t line index. Bare lines are
// never matched.
int64_t IniModel::findLine(int section, QByteArrayView key) const
{
    const Section &s = m_sections[size_t(section)];
    if (s.table == kNoTable) {
        for (uint32_t li = s.first; li != kNoLine; li = m_lines[li].next) {
            ++m_probes;
            if (isEntry(li) && equalsIgnoreCase(view(m_lines[li].key), key))
                return li;
        }
        return -1;
    }
    const KeyTable &table = m_tables[s.table];
    const size_t mask = table.slots.size() - 1;
    for (size_t slot = nameHash(key) & mask;; slot = (slot + 1) & mask) {
        ++m_probes;
        const uint32_t e = table.slots[slot];
        if (e == kEmpty)
            return -1;
        if (e != kDeleted && equalsIgnoreCase(view(m_lines[e - 1].key), key))
            return int64_t(e - 1);
    }
}

void IniModel::tableInsertUnlessPresent(KeyTable &table, uint32_t line)
{
    // The used count includes removed slots. Example: 64 slots, used 32, 22 live gives (22 + 2) *
    // 2 = 48 ≤ 64, so the size stays at 64 and only the removed slots are swept out.
    if ((table.used + 1) * 2 > table.slots.size()) {
        // Grow (or just sweep out removed entries), keeping the first of equal keys.
        size_t live = 0;
        for (uint32_t e : table.slots)
            live += e != kEmpty && e != kDeleted;
        size_t size = table.slots.size();
        while ((live + 2) * 2 > size)
            size *= 2;
        std::vector<uint32_t> old(size, kEmpty);
        old.swap(table.slots);
        table.used = 0;
        std::vector<uint32_t> lines;
        for (uint32_t e : old)
            if (e != kEmpty && e != kDeleted)
                lines.push_back(e - 1);
        // Equal keys were never both held, so order among the survivors does not matter.
        for (uint32_t li : lines) {
            const size_t mask = table.slots.size() - 1;
            size_t slot = nameHash(view(m_lines[li].key)) & mask;
            while (table.slots[slot] != kEmpty) {
                ++m_probes;
                slot = (slot + 1) & mask;
            }
            table.slots[slot] = li + 1;
            ++table.used;
        }
    }
    const QByteArrayView key = view(m_lines[line].key);
    const size_t mask = table.slots.size() - 1;
    size_t slot = nameHash(key) & mask;
    for (;; slot = (slot + 1) & mask) {
        ++m_probes;
        const uint32_t e = table.slots[slot];
        // Only an empty slot ends the search, so removed slots are passed over rather than reused
        // until the next sweep.
        if (e == kEmpty)
            break;
        // An equal key already indexed wins, which keeps lookups on the first line with that key.
        if (e != kDeleted && equalsIgnoreCase(view(m_lines[e - 1].key), key))
            return;
    }
    table.slots[slot] = line + 1;
    ++table.used;
}

void IniModel::tableRemove(KeyTable &table, uint32_t line)
{
    const size_t mask = table.slots.size() - 1;
    for (size_t slot = nameHash(view(m_lines[line].key)) & mask;; slot = (slot + 1) & mask) {
        ++m_probes;
        const uint32_t e = table.slots[slot];
        if (e == kEmpty)
            return;
        if (e == line + 1) {
            // The slot is marked removed rather than emptied, so probe chains that run through it
            // still reach the keys beyond it.
            table.slots[slot] = kDeleted;
            return;
        }
    }
}

void IniModel::buildKeyTable(uint32_t section)
{
    Section &s = m_sections[section];
    s.table = uint32_t(m_tables.size());
    m_tables.emplace_back();
    KeyTable &table = m_tables.back();
    // Starts at 64 slots and doubles until the table is under half full. With 17 entries, (17 + 1)
    // * 2 = 36, so 64 slots. Lines are inserted in file order, so the first of equal keys is the
    // one indexed.
    size_t size = 64;
    while ((size_t(s.entries) + 1) * 2 > size)
        size *= 2;
    table.slots.assign(size, kEmpty);
    for (uint32_t li = s.first; li != kNoLine; li = m_lines[li].next)
        if (isEntry(li))
            tableInsertUnlessPresent(table, li);
}

void IniModel::appendLine(uint32_t section, Span key, Span value)
{
    // This cap keeps every index below kNoLine, and keeps index + 1 in key tables below kDeleted.
    if (m_lines.size() >= size_t(kNoLine) - 1)
        throw SystemError(QStringLiteral("INI-Datei zu groß"));
    const uint32_t index = uint32_t(m_lines.size());
    m_lines.push_back(Line{key, value, kNoLine});
    ++m_lineCount;
    Section &s = m_sections[section];
    if (s.last == kNoLine)
        s.first = index;
    else
        m_lines[s.last].next = index;
    s.last = index;
    // Bare lines join the list but are neither counted as entries nor indexed.
    if (value.off == kBare)
        return;
    ++s.entries;
    // A repeated key stays in the file, but lookups find the first one.
    if (s.table != kNoTable)
        tableInsertUnlessPresent(m_tables[s.table], index);
    else if (s.entries > kScanLimit)
        buildKeyTable(section);
}

// Finds the predecessor by walking the list. The line stays in m_lines with its spans intact, so
// deleteKey can still read its key afterwards.
void IniModel::unlinkLine(uint32_t section, uint32_t line)
{
    Section &s = m_sections[section];
    uint32_t previous = kNoLine;
    for (uint32_t li = s.first; li != kNoLine; previous = li, li = m_lines[li].next) {
        if (li != line)
            continue;
        const uint32_t next = m_lines[li].next;
        if (previous == kNoLine)
            s.first = next;
        else
            m_lines[previous].next = next;
        if (s.last == line)
            s.last = previous;
        --m_lineCount;
        if (isEntry(line))
            --s.entries;
        return;
    }
}

void IniModel::loadLine(QByteArrayView raw)
{
    const IniLine line = classifyIniLine(raw);
    switch (line.kind) {
    case IniLine::Skip:
        return;
    case IniLine::Section:
        m_current = addSection(store(line.name));
        return;
    case IniLine::Bare:
        // Lines before the first section header are dropped. A repeated header makes m_current the
        // new copy, so its lines are written back out but are never found by lookups.
        if (m_current >= 0)
            appendLine(uint32_t(m_current), store(line.name), Span{kBare, 0});
        return;
    case IniLine::Entry:
        if (m_current >= 0) {
            // Both texts are held before either is placed, so an append made for the key cannot
            // move the arena under a value that points into it.
            const Pending key = hold(line.key);
            const Pending value = hold(line.value);
            const Span keySpan = place(key);
            appendLine(uint32_t(m_current), keySpan, place(value));
        }
        return;
    }
}

void IniModel::adoptText(const QByteArray &text)
{
    // Room for the lines to come, so a large file is not copied again and again.
    const size_t lineBound = countByte(text, '\n') + countByte(text, '\r') + 1;
    // Line ends give an upper bound, and CR LF counts twice. The cap uses the fact that a kept
    // line takes at least one byte and its end one more.
    m_lines.reserve(m_lines.size() + std::min(lineBound, size_t(text.size()) / 2 + 1));
    // A fresh model keeps the loaded text itself as its arena; entries point into it.
    if (m_arena.isEmpty())
        m_arena = text;
    else
        m_arena.reserve(m_arena.size() + text.size());
}

void IniModel::loadPlainText(const QByteArray &text)
{
    adoptText(text);
    // source holds its own reference, so the views handed to loadLine stay valid for the whole
    // walk. When the arena is shared, entries are recorded by place; otherwise each kept piece is
    // copied in.
    const QByteArray source = m_arena.isSharedWith(text) ? m_arena : text;
    forEachIniLine(source, false, [this](QByteArrayView line) { loadLine(line); });
}

void IniModel::loadLfText(const QByteArray &text)
{
    adoptText(text);
    const QByteArray source = m_arena.isSharedWith(text) ? m_arena : text;
    forEachIniLine(source, true, [this](QByteArrayView line) { loadLine(line); });
}

QByteArray IniModel::writeOut(QByteArrayView eol) const
{
    QByteArray out;
    // Reserves for the arena bytes, plus the separator and line end of each line, plus the header
    // and blank line of each section.
    out.reserve(m_arena.size() + qsizetype(m_lineCount + m_sections.size() * 2) * (1 + eol.size()) + 64);
    // Only linked lines are written, as "key=value" with no spaces. Comments, blank lines and text
    // before the first section are gone. Every section keeps its header, even one emptied by
    // clearSection, and repeated sections are written separately.
    for (const Section &s : m_sections) {
        out.append('[');
        out.append(view(s.name));
        out.append(']');
        out.append(eol);
        for (uint32_t li = s.first; li != kNoLine; li = m_lines[li].next) {
            const Line &l = m_lines[li];
            out.append(view(l.key));
            if (l.value.off != kBare) {
                out.append('=');
                out.append(view(l.value));
            }
            out.append(eol);
        }
        out.append(eol);
    }
    return out;
}

QByteArrayView IniModel::value(QByteArrayView section, QByteArrayView key, bool *found) const
{
    return valueIn(findSection(section), key, found);
}

QByteArrayView IniModel::valueIn(int sectionIndex, QByteArrayView key, bool *found) const
{
    // A missing section and a missing key look the same to callers: found is false and the view is
    // empty.
    const int64_t l = sectionIndex < 0 ? -1 : findLine(sectionIndex, key);
    *found = l >= 0;
    return l >= 0 ? view(m_lines[size_t(l)].value) : QByteArrayView();
}

QByteArray IniModel::readString(QByteArrayView section, QByteArrayView key, QByteArrayView def) const
{
    bool found;
    const QByteArrayView v = value(section, key, &found);
    return (found ? v : def).toByteArray();
}

int32_t IniModel::readInteger(QByteArrayView section, QByteArrayView key, int32_t def) const
{
    bool found;
    const QByteArrayView v = value(section, key, &found);
    int32_t result;
    // A value that exists but does not follow the INI integer rule also gives def.
    return found && parseIniInteger(v, &result) ? result : def;
}

bool IniModel::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    if (breaksIniLine(section) || breaksIniLine(key) || breaksIniLine(value))
        return false;
    // Each argument may point into the arena, which the first append can move: take their places
    // before anything is appended.
    const Pending heldSection = hold(section);
    const Pending heldKey = hold(key);
    const Pending heldValue = hold(value);
    int s = findSection(section);
    if (s < 0)
        s = addSection(place(heldSection));
    // addSection may have appended and moved the arena. A key that pointed into the arena is
    // therefore read again through its place, not through the old view.
    const int64_t existing = findLine(s, heldKey.inArena ? view(heldKey.inside) : key);
    const Span keySpan = place(heldKey);
    const Span valueSpan = place(heldValue);
    if (existing >= 0) {
        Line &l = m_lines[size_t(existing)];
        // The key is replaced too, so the stored letter case becomes the caller's. Example:
        // "name=1" rewritten by ("NAME", "2") writes out as "NAME=2". The old bytes stay in the
        // arena unused.
        l.key = keySpan;
        l.value = valueSpan;
        return true;
    }
    appendLine(uint32_t(s), keySpan, valueSpan);
    return true;
}

void IniModel::writeInteger(QByteArrayView section, QByteArrayView key, int32_t value)
{
    // The return value is ignored: the decimal text of a number never holds a line break.
    writeString(section, key, QByteArray::number(value));
}

void IniModel::deleteKey(QByteArrayView section, QByteArrayView key)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    const int64_t found = findLine(s, key);
    if (found < 0)
        return;
    const uint32_t line = uint32_t(found);
    Section &sec = m_sections[size_t(s)];
    const uint32_t table = sec.table;
    // The table entry is removed first, while the line is still reachable through its key.
    if (table != kNoTable)
        tableRemove(m_tables[table], line);
    unlinkLine(uint32_t(s), line);
    if (table == kNoTable)
        return;
    // A later line with the same key becomes the one that lookups find.
    const QByteArrayView removedKey = view(m_lines[line].key);
    // The removed line was the first match, so any match found here is a later one. Without a
    // table, findLine's scan already finds that later line by itself.
    for (uint32_t li = m_sections[size_t(s)].first; li != kNoLine; li = m_lines[li].next) {
        ++m_probes;
        if (isEntry(li) && equalsIgnoreCase(view(m_lines[li].key), removedKey)) {
            tableInsertUnlessPresent(m_tables[table], li);
            break;
        }
    }
}

void IniModel::clearSection(QByteArrayView section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    Section &sec = m_sections[size_t(s)];
    // Only counts the lines. They stay in m_lines unlinked, and their bytes stay in the arena.
    for (uint32_t li = sec.first; li != kNoLine; li = m_lines[li].next)
        --m_lineCount;
    sec.first = sec.last = kNoLine;
    sec.entries = 0;
    if (sec.table != kNoTable) {
        KeyTable &table = m_tables[sec.table];
        // A section that had a table keeps one, reset to 64 empty slots, so later entries are
        // still indexed even while few.
        table.slots.assign(64, kEmpty);
        table.used = 0;
    }
}

bool IniModel::sectionExists(QByteArrayView section) const
{
    const int s = findSection(section);
    // A header with no lines counts as missing. For example, "[A]" alone gives false.
    return s >= 0 && m_sections[size_t(s)].first != kNoLine;
}

bool IniModel::valueExists(QByteArrayView section, QByteArrayView key) const
{
    bool found;
    value(section, key, &found);
    return found;
}

QByteArray IniModel::sectionName(int index) const { return view(m_sections[size_t(index)].name).toByteArray(); }

std::vector<QByteArray> IniModel::keys(QByteArrayView section) const
{
    std::vector<QByteArray> out;
    // Duplicate keys each appear, in file order, copied out of the arena.
    forEachEntry(findSection(section),
                 [&out](QByteArrayView key, QByteArrayView) { out.push_back(key.toByteArray()); });
    return out;
}

} // namespace bvt
