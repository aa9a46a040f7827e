#pragma once
// The text rules of INI lines: Windows-1252 letter case, trimming, integers as the INI model reads
// them, and how a raw line is classified.
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <cstring>

namespace bvt {

namespace ansi {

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

inline constexpr std::array<unsigned char, 256> kUpper = makeUpperTable();

} // namespace ansi

// Upper-case of a Windows-1252 byte (ASCII and the accented letters).
inline unsigned char upperAnsi(unsigned char c) { return ansi::kUpper[c]; }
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
    // An empty view may have no data at all, which memchr must not be handed.
    return text.contains('\n') || text.contains('\r');
}
// True when the text, written as a value, reads back as itself: no line break, nothing that
// loading trims off its ends.
inline bool readsBackAsIniValue(QByteArrayView text)
{
    return !breaksIniLine(text) && trimmedIni(text).size() == text.size();
}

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

} // namespace bvt
