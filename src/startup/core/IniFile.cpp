/*
 * Keeps an INI file as one byte arena plus ordered sections and lines whose names and values are
 * offset and length spans into it, so loaded text is referenced in place rather than copied. Two
 * open-addressing tables map names, compared without regard to case, to the first section of a
 * name or the first line of a key within a section. Both tables have power-of-two sizes and are
 * kept at most half full. Duplicates stay in the ordered lists for writing but are never found.
 * Loading cuts the text into lines and feeds each one to loadLine, and writeOut rebuilds the text
 * from the lists. The file classes read a whole file into the model and write it back, either as
 * plain text or XORed with a single key byte.
 */
#include "startup/core/IniFile.h"

#include "platform/core/FileError.h"
#include "platform/core/SaveFile.h"
#include "startup/core/RunState.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <limits>

#ifndef BVT_KEY_BYTE_VALUE
#define BVT_KEY_BYTE_VALUE 0x5A
#endif

namespace bvt {

namespace {

// Built at compile time: every byte first maps to itself, then the ASCII lower-case letters and
// the upper range except one byte move down by 32, and four letters whose capitals lie elsewhere
// are set one by one.
constexpr std::array<unsigned char, 256> makeUpperTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)
            t[c] = static_cast<unsigned char>(c - 32);
    t[0x9A] = 0x8A; // š
    t[0x9C] = 0x8C; // œ
    t[0x9E] = 0x8E; // ž
    t[0xFF] = 0x9F; // ÿ
    return t;
}

constexpr std::array<unsigned char, 256> kUpper = makeUpperTable();

// Counts occurrences with memchr, jumping from hit to hit; the result only estimates the line
// count before loading.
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

} // namespace

unsigned char upperAnsi(unsigned char c) { return kUpper[c]; }

// Texts of different lengths never match; otherwise every byte pair is compared through the same
// upper-case table the hashes use, so equal names always hash alike.
bool equalsIgnoreCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    for (qsizetype i = 0; i < a.size(); ++i)
        if (kUpper[pa[i]] != kUpper[pb[i]])
            return false;
    return true;
}

// An empty or all-blank input gives an empty view; the result points into the input, so it lives
// only as long as those bytes.
QByteArrayView trimmedIni(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

// Only spaces are skipped at the start, and any byte after the digits, trailing blanks included,
// makes the parse fail and leaves value untouched. "$" may follow a sign ("-$10" gives -16), but
// "0x" takes no sign.
bool parseIniInteger(QByteArrayView text, int32_t *value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    QByteArrayView t = text.sliced(i);
    bool hexPrefixZeroX = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    qsizetype pos = hexPrefixZeroX ? 2 : 0;
    bool negative = false;
    bool hex = hexPrefixZeroX;
    if (!hex && pos < t.size() && (t[pos] == '-' || t[pos] == '+')) {
        negative = t[pos] == '-';
        ++pos;
    }
    if (!hex && pos < t.size() && t[pos] == '$') {
        hex = true;
        ++pos;
    }
    // A text that is empty or only a sign or "$" has no digits and fails.
    if (pos >= t.size())
        return false;
    uint64_t acc = 0;
    for (; pos < t.size(); ++pos) {
        const char c = t[pos];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Checking after every digit keeps acc within 32 bits plus one digit, so the 64-bit value
        // cannot wrap however long the text is.
        acc = acc * (hex ? 16 : 10) + uint64_t(digit);
        if (acc > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        // Hexadecimal fills all 32 bits: $FFFFFFFF is -1.
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(acc));
        *value = negative ? int32_t(0u - uint32_t(v)) : v;
        return true;
    }
    // The negative range reaches one further: "-2147483648" gives the int32 minimum, while
    // "2147483648" fails.
    if (negative) {
        if (acc > uint64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
        *value = static_cast<int32_t>(-static_cast<int64_t>(acc));
    } else {
        if (acc > uint64_t(std::numeric_limits<int32_t>::max()))
            return false;
        *value = static_cast<int32_t>(acc);
    }
    return true;
}

// ---- IniModel -------------------------------------------------------------------------------

IniModel::IniModel() { clear(); }

// Resets to an empty model with a 16-slot section table and a 64-slot key table; both sizes must
// be powers of two because every probe masks with size - 1.
void IniModel::clear()
{
    m_arena.clear();
    m_sections.clear();
    m_lines.clear();
    m_sectionTable.assign(16, kEmpty);
    m_keyTable.assign(64, kEmpty);
    m_keyUsed = 0;
    m_current = -1;
}

// FNV-1a over the upper-cased bytes, so names that differ only in case hash alike; the seed is
// zero for section names and the section index plus one for keys.
uint32_t IniModel::hashName(QByteArrayView name, uint32_t seed)
{
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= kUpper[static_cast<unsigned char>(c)];
        h *= 16777619u;
    }
    // Mix in the seed (the section of a key) and finish so that neighbouring seeds spread apart.
    h ^= seed * 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Returns a span into the arena: empty text gives {0, 0}, a view already inside the arena gives
// its own offset, and anything else is appended. The size check keeps offsets and lengths within
// 32 bits and throws SystemError past that.
IniModel::Span IniModel::store(QByteArrayView text)
{
    if (text.isEmpty())
        return Span{0, 0};
    // Text that already lies in the arena (a loaded file) is referenced, not copied.
    const char *base = m_arena.constData();
    if (!text.isEmpty() && text.data() >= base && text.data() + text.size() <= base + m_arena.size())
        return Span{uint32_t(text.data() - base), uint32_t(text.size())};
    if (qsizetype(m_arena.size()) + text.size() > qsizetype(std::numeric_limits<uint32_t>::max() - 1))
        throw SystemError(QStringLiteral("INI-Datei zu groß"));
    Span s{uint32_t(m_arena.size()), uint32_t(text.size())};
    m_arena.append(text.data(), text.size());
    return s;
}

// Linear probing from the hashed slot; the table is never full, so an empty slot always ends a
// miss. Entries hold index + 1, so that 0 can mean empty.
int IniModel::findSection(QByteArrayView name) const
{
    const size_t mask = m_sectionTable.size() - 1;
    for (size_t slot = hashName(name, 0) & mask;; slot = (slot + 1) & mask) {
        const uint32_t e = m_sectionTable[slot];
        if (e == kEmpty)
            return -1;
        if (equalsIgnoreCase(view(m_sections[e - 1].name), name))
            return int(e - 1);
    }
}

// Doubles the table and rehashes; the findSection check re-inserts only the first of several
// sections sharing a name, so lookups keep finding the earliest one.
void IniModel::growSectionTable()
{
    m_sectionTable.assign(m_sectionTable.size() * 2, kEmpty);
    for (uint32_t i = 0; i < m_sections.size(); ++i)
        if (findSection(view(m_sections[i].name)) < 0)
            indexSection(i);
}

void IniModel::indexSection(uint32_t index)
{
    const size_t mask = m_sectionTable.size() - 1;
    size_t slot = hashName(view(m_sections[index].name), 0) & mask;
    while (m_sectionTable[slot] != kEmpty)
        slot = (slot + 1) & mask;
    m_sectionTable[slot] = index + 1;
}

// The section is always appended to the ordered list but indexed only when no earlier section has
// that name. With 16 slots, the eighth section gives (8 + 1) * 2 = 18 > 16, so the table becomes
// 32. The rebuild already inserts the new section, so the second findSection keeps it from being
// indexed twice.
int IniModel::addSection(QByteArrayView name)
{
    Section s;
    s.name = store(name);
    m_sections.push_back(std::move(s));
    const uint32_t index = uint32_t(m_sections.size() - 1);
    // A repeated section name stays in the file, but lookups find the first one.
    if (findSection(name) < 0) {
        if ((m_sections.size() + 1) * 2 > m_sectionTable.size())
            growSectionTable();
        if (findSection(name) < 0)
            indexSection(index);
    }
    return int(index);
}

// Probes with the section as seed and steps over tombstones; a slot must match both section and
// key, because keys of all sections share one table.
int64_t IniModel::findLine(int section, QByteArrayView key) const
{
    const size_t mask = m_keyTable.size() - 1;
    for (size_t slot = hashName(key, uint32_t(section) + 1) & mask;; slot = (slot + 1) & mask) {
        const uint32_t e = m_keyTable[slot];
        if (e == kEmpty)
            return -1;
        if (e == kDeleted)
            continue;
        const Line &l = m_lines[e - 1];
        if (int(l.section) == section && equalsIgnoreCase(view(l.key), key))
            return int64_t(e - 1);
    }
}

// Rebuilds from live entries only, so tombstones are dropped and m_keyUsed falls back to the live
// count; the size is kept or doubled until the table would be at most half full after one more
// insert.
void IniModel::growKeyTable()
{
    size_t live = 0;
    for (uint32_t e : m_keyTable)
        if (e != kEmpty && e != kDeleted)
            ++live;
    size_t size = m_keyTable.size();
    while ((live + 1) * 2 > size)
        size *= 2;
    std::vector<uint32_t> old;
    old.swap(m_keyTable);
    m_keyTable.assign(size, kEmpty);
    m_keyUsed = 0;
    for (uint32_t e : old)
        if (e != kEmpty && e != kDeleted)
            indexLine(e - 1);
}

// Grows first when one more filled slot would pass half the table, which also ensures the probe
// below meets an empty slot. The new entry takes the first empty slot, never a tombstone.
void IniModel::indexLine(uint32_t index)
{
    if ((m_keyUsed + 1) * 2 > m_keyTable.size())
        growKeyTable();
    const Line &l = m_lines[index];
    const size_t mask = m_keyTable.size() - 1;
    size_t slot = hashName(view(l.key), l.section + 1) & mask;
    while (m_keyTable[slot] != kEmpty)
        slot = (slot + 1) & mask;
    m_keyTable[slot] = index + 1;
    ++m_keyUsed;
}

// Marks the slot holding exactly this line as a tombstone so probes for other keys continue past
// it. m_keyUsed is not lowered, so tombstones still count toward the next rebuild. A line not in
// the table is left alone.
void IniModel::unindexLine(uint32_t index)
{
    const Line &l = m_lines[index];
    const size_t mask = m_keyTable.size() - 1;
    for (size_t slot = hashName(view(l.key), l.section + 1) & mask;; slot = (slot + 1) & mask) {
        const uint32_t e = m_keyTable[slot];
        if (e == kEmpty)
            return;
        if (e == index + 1) {
            m_keyTable[slot] = kDeleted;
            return;
        }
    }
}

// Blank lines and lines starting with ";" are dropped, so comments do not survive a write; lines
// before the first section header are dropped too.
void IniModel::loadLine(QByteArrayView raw)
{
    const QByteArrayView line = trimmedIni(raw);
    if (line.isEmpty() || line[0] == ';')
        return;
    // The name is trimmed inside the brackets as well, so "[ Main ]" names section "Main".
    if (line[0] == '[' && line[line.size() - 1] == ']' && line.size() >= 2) {
        m_current = addSection(trimmedIni(line.sliced(1, line.size() - 2)));
        return;
    }
    if (m_current < 0)
        return;
    const qsizetype eq = line.indexOf('=');
    Line l;
    l.section = uint32_t(m_current);
    // A line without "=" is kept as a bare line for writing but is not indexed, so it cannot be
    // read, deleted or matched by key.
    if (eq < 0) {
        l.key = store(line);
        l.value = Span{kBare, 0};
    } else {
        l.key = store(trimmedIni(line.first(eq)));
        l.value = store(trimmedIni(line.sliced(eq + 1)));
    }
    m_lines.push_back(l);
    const uint32_t index = uint32_t(m_lines.size() - 1);
    m_sections[m_current].lines.push_back(index);
    // A repeated key stays in the file, but lookups find the first one.
    if (eq >= 0)
        indexLineUnlessPresent(index);
}

// Same probe as findLine, but when an earlier line of the same section and key already sits in the
// table, the new one stays unindexed, so the first occurrence wins. A miss inserts at the empty
// slot that ended the probe.
void IniModel::indexLineUnlessPresent(uint32_t index)
{
    if ((m_keyUsed + 1) * 2 > m_keyTable.size())
        growKeyTable();
    const Line &l = m_lines[index];
    const QByteArrayView key = view(l.key);
    const size_t mask = m_keyTable.size() - 1;
    size_t slot = hashName(key, l.section + 1) & mask;
    for (;; slot = (slot + 1) & mask) {
        const uint32_t e = m_keyTable[slot];
        if (e == kEmpty)
            break;
        if (e == kDeleted)
            continue;
        const Line &other = m_lines[e - 1];
        if (other.section == l.section && equalsIgnoreCase(view(other.key), key))
            return;
    }
    m_keyTable[slot] = index + 1;
    ++m_keyUsed;
}

// lineBound overestimates the line count: one per LF, one per two CRs, plus one for an
// unterminated last line; for "a\r\nb\r\n" it is 2 + 1 + 1 = 4. The key table then grows once, up
// front; for 100 lines in a fresh model it goes from 64 to 256 slots, since (0 + 100 + 1) * 2 =
// 202.
void IniModel::adoptText(const QByteArray &text)
{
    // Size the tables for the lines to come, so a large file is not rehashed again and again.
    const size_t lineBound = countByte(text, '\n') + countByte(text, '\r') / 2 + 1;
    m_lines.reserve(m_lines.size() + lineBound);
    size_t wanted = m_keyTable.size();
    while ((m_keyUsed + lineBound + 1) * 2 > wanted)
        wanted *= 2;
    if (wanted != m_keyTable.size()) {
        std::vector<uint32_t> old;
        old.swap(m_keyTable);
        m_keyTable.assign(wanted, kEmpty);
        m_keyUsed = 0;
        for (uint32_t e : old)
            if (e != kEmpty && e != kDeleted)
                indexLine(e - 1);
    }
    // A fresh model keeps the loaded text itself as its arena; entries point into it.
    if (m_arena.isEmpty())
        m_arena = text;
    else
        m_arena.reserve(m_arena.size() + text.size());
}

// CR LF, LF and a lone CR each end one line; the LF after a CR is skipped, so "a\r\n\rb" gives the
// lines "a", "" and "b".
void IniModel::loadPlainText(const QByteArray &text)
{
    adoptText(text);
    // When the arena shares the text, reading from it makes each line's view fall inside the
    // arena, so store references the bytes instead of copying them.
    const QByteArray source = m_arena.isSharedWith(text) ? m_arena : text;
    qsizetype start = 0;
    const qsizetype n = source.size();
    const char *d = source.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == '\n' || d[i] == '\r') {
            loadLine(QByteArrayView(d + start, i - start));
            if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        loadLine(QByteArrayView(d + start, n - start));
}

// Each line is handed over together with its LF, which trimming removes.
void IniModel::loadLfText(const QByteArray &text)
{
    adoptText(text);
    const QByteArray source = m_arena.isSharedWith(text) ? m_arena : text;
    const char *p = source.constData();
    const char *end = p + source.size();
    while (p < end) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf)
            break; // an incomplete last line is dropped
        loadLine(QByteArrayView(p, lf + 1 - p));
        p = lf + 1;
    }
}

// Every section is written, including one emptied by clearSection, followed by its lines in order
// and an empty line; bare lines are written without "=". The reserve is only an estimate.
QByteArray IniModel::writeOut(QByteArrayView eol) const
{
    QByteArray out;
    out.reserve(m_arena.size() + qsizetype(m_lines.size()) * (1 + eol.size()) + 64);
    for (const Section &s : m_sections) {
        out.append('[');
        out.append(view(s.name));
        out.append(']');
        out.append(eol);
        for (uint32_t li : s.lines) {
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

// An unknown section reports not found without probing the key table.
QByteArrayView IniModel::value(QByteArrayView section, QByteArrayView key, bool *found) const
{
    const int s = findSection(section);
    const int64_t l = s < 0 ? -1 : findLine(s, key);
    *found = l >= 0;
    return l >= 0 ? view(m_lines[size_t(l)].value) : QByteArrayView();
}

QByteArrayView IniModel::valueIn(int sectionIndex, QByteArrayView key, bool *found) const
{
    const int64_t l = sectionIndex < 0 ? -1 : findLine(sectionIndex, key);
    *found = l >= 0;
    return l >= 0 ? view(m_lines[size_t(l)].value) : QByteArrayView();
}

// The default is returned only when the key is missing; an entry with an empty value returns empty
// text.
QByteArray IniModel::readString(QByteArrayView section, QByteArrayView key, QByteArrayView def) const
{
    bool found;
    const QByteArrayView v = value(section, key, &found);
    return (found ? v : def).toByteArray();
}

// A value that does not parse also falls back to def.
int32_t IniModel::readInteger(QByteArrayView section, QByteArrayView key, int32_t def) const
{
    bool found;
    const QByteArrayView v = value(section, key, &found);
    int32_t result;
    return found && parseIniInteger(v, &result) ? result : def;
}

// An existing entry is updated in place and its key is stored again, so the file takes the
// spelling of the latest write. A new entry goes at the end of its section, and a missing section
// is created at the end of the file. Replaced bytes stay in the arena until clear.
void IniModel::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    int s = findSection(section);
    if (s < 0)
        s = addSection(section);
    const int64_t existing = findLine(s, key);
    if (existing >= 0) {
        Line &l = m_lines[size_t(existing)];
        l.key = store(key);
        l.value = store(value);
        return;
    }
    Line l;
    l.section = uint32_t(s);
    l.key = store(key);
    l.value = store(value);
    m_lines.push_back(l);
    const uint32_t index = uint32_t(m_lines.size() - 1);
    m_sections[size_t(s)].lines.push_back(index);
    indexLine(index);
}

void IniModel::writeInteger(QByteArrayView section, QByteArrayView key, int32_t value)
{
    writeString(section, key, QByteArray::number(value));
}

// The line leaves the section's order list but stays in m_lines, so the indices held in the tables
// stay valid. The first later line with the same key is then indexed so that it becomes readable.
void IniModel::deleteKey(QByteArrayView section, QByteArrayView key)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    const int64_t l = findLine(s, key);
    if (l < 0)
        return;
    unindexLine(uint32_t(l));
    auto &lines = m_sections[size_t(s)].lines;
    std::erase(lines, uint32_t(l));
    // A later line with the same key becomes the one that lookups find.
    for (uint32_t li : lines) {
        const Line &other = m_lines[li];
        if (other.value.off != kBare && equalsIgnoreCase(view(other.key), key)) {
            indexLine(li);
            break;
        }
    }
}

// Only non-bare lines are unindexed, because bare lines never were. The section stays in the
// table, so writeString can refill it, but sectionExists reports false until then.
void IniModel::clearSection(QByteArrayView section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    for (uint32_t li : m_sections[size_t(s)].lines)
        if (m_lines[li].value.off != kBare)
            unindexLine(li);
    m_sections[size_t(s)].lines.clear();
}

// A section counts only when it holds at least one line, bare lines included; a header with
// nothing under it does not.
bool IniModel::sectionExists(QByteArrayView section) const
{
    const int s = findSection(section);
    return s >= 0 && !m_sections[size_t(s)].lines.empty();
}

bool IniModel::valueExists(QByteArrayView section, QByteArrayView key) const
{
    bool found;
    value(section, key, &found);
    return found;
}

// The index must lie between 0 and sectionCount() - 1; it is not checked here.
QByteArray IniModel::sectionName(int index) const { return view(m_sections[size_t(index)].name).toByteArray(); }

// A repeated key appears once per line, in file order.
std::vector<QByteArray> IniModel::keys(QByteArrayView section) const
{
    std::vector<QByteArray> out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    for (uint32_t li : m_sections[size_t(s)].lines)
        if (m_lines[li].value.off != kBare)
            out.push_back(view(m_lines[li].key).toByteArray());
    return out;
}

// ---- files ------------------------------------------------------------------------------------

uint8_t scrambleKey() { return uint8_t(BVT_KEY_BYTE_VALUE); }

// The key byte is repeated into all eight bytes of a word so that 8-byte chunks are XORed at once.
// memcpy avoids unaligned access, and the remaining tail is done byte by byte. XORing twice with
// the same byte restores the text, so this both scrambles and unscrambles.
QByteArray XorText(QByteArray text)
{
    const char key = char(scrambleKey());
    char *d = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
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
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    return info.isDir() ? 0 : info.size();
}

// The LF-ended text is XORed, and then CR LF is appended unscrambled.
QByteArray scrambledBytes(const IniModel &model)
{
    QByteArray bytes = XorText(model.writeOut("\n"));
    bytes.append("\r\n", 2);
    return bytes;
}

// The model is cleared first so that the unscrambled bytes become its arena. The whole input is
// XORed, including the CR LF that scrambledBytes appends, and loadLfText drops whatever follows
// the last LF.
void loadScrambledBytes(IniModel &model, QByteArray bytes)
{
    model.clear();
    model.loadLfText(XorText(std::move(bytes)));
}

// The file is opened before the size is checked, so an unreadable file reports its open error. The
// size comes from the directory entry. If the file shrank meanwhile, the result is truncated to
// the bytes actually read, and size 0 skips the read.
static QByteArray readWholeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path, file.errorString());
    if (size < 0 || size > qint64(std::numeric_limits<int32_t>::max()))
        throw FileError(path, QStringLiteral("Die Datei ist zu groß"));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const qint64 got = size == 0 ? 0 : file.read(bytes.data(), size);
    if (got < 0)
        throw FileError(path, file.errorString());
    bytes.truncate(qsizetype(got));
    return bytes;
}

// A missing path or a folder leaves the model empty without error; only an unreadable file throws.
TMemIniFile::TMemIniFile(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        m_model.loadPlainText(readWholeFile(path, info.size()));
}

// Writes CR LF line ends, unlike the scrambled form.
void TMemIniFile::UpdateFile()
{
    QString error;
    if (!writeFileAtomically(m_path, m_model.writeOut("\r\n"), &error))
        throw FileError(m_path, error);
}

// The NoLoad base constructor keeps the plain loader from parsing scrambled bytes. A missing file
// is created empty, so a new data file starts with an empty model.
THashIniFile::THashIniFile(const QString &path) : TMemIniFile(path, NoLoad{})
{
    if (!QFileInfo::exists(path)) {
        QFile create(path);
        if (!create.open(QIODevice::WriteOnly))
            throw FileError(path, create.errorString());
    }
    const qint64 size = GetFileSize(path);
    if (QFileInfo(path).isDir())
        throw FileError(path, QStringLiteral("Ist ein Ordner"));
    loadScrambledBytes(m_model, readWholeFile(path, size));
}

void THashIniFile::UpdateFile()
{
    QString error;
    if (!writeFileAtomically(m_path, scrambledBytes(m_model), &error))
        throw FileError(m_path, error);
}

// RawMode in the run state forces the plain form for every data file.
std::unique_ptr<TMemIniFile> OpenDataIni(const QString &path, bool plain)
{
    if (plain || runState().RawMode)
        return std::make_unique<TMemIniFile>(path);
    return std::make_unique<THashIniFile>(path);
}

} // namespace bvt
