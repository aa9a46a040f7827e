#include "browsing/core/SkillSearch.h"

#include "platform/core/TextCodec.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <cstring>

namespace bvt {

namespace {

// The letter-case rule of the whole system (upperAnsi) as a table, read once per compared byte.
const std::array<uint8_t, 256> &foldTable()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = upperAnsi(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

// How often a folded byte stands in German text, roughly: the blank and "E" most, letters by their
// usual frequency, everything else seldom. Only the order matters: the anchor of a search is its
// rarest byte, so that memchr stops at few places.
int frequency(uint8_t folded)
{
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(1);
        const char *byFrequency = "QXYJ\xDF\xD6\xC4\xDCVPZKFWBOMGCLUHDTARSINE ";
        for (int rank = 0; byFrequency[rank] != '\0'; ++rank)
            t[static_cast<uint8_t>(byFrequency[rank])] = rank + 2;
        for (int digit = '0'; digit <= '9'; ++digit)
            t[size_t(digit)] = 8;
        return t;
    }();
    return table[folded];
}

} // namespace

SkillSearch::SkillSearch(const QString &text)
{
    const QByteArray bytes = toAnsi(text);
    if (fromAnsi(bytes) != text) {
        m_impossible = true;
        return;
    }
    prepare(bytes);
}

SkillSearch SkillSearch::fromBytes(QByteArrayView text)
{
    SkillSearch search;
    search.prepare(text);
    return search;
}

void SkillSearch::prepare(QByteArrayView text)
{
    const auto &fold = foldTable();
    m_needle.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        m_needle[i] = char(fold[static_cast<uint8_t>(text[i])]);
    for (qsizetype i = 1; i < m_needle.size(); ++i)
        if (frequency(uint8_t(m_needle[i])) < frequency(uint8_t(m_needle[m_anchor])))
            m_anchor = i;
    if (m_needle.isEmpty())
        return;
    const uint8_t anchor = uint8_t(m_needle[m_anchor]);
    for (int c = 0; c < 256 && m_anchorSpellings < int(m_anchorBytes.size()); ++c)
        if (fold[size_t(c)] == anchor)
            m_anchorBytes[size_t(m_anchorSpellings++)] = char(c);
}

bool SkillSearch::occursIn(QByteArrayView haystack) const
{
    if (m_impossible)
        return false;
    const qsizetype length = m_needle.size();
    if (length == 0)
        return true;
    if (haystack.size() < length)
        return false;
    const auto &fold = foldTable();
    const char *text = haystack.data();
    const auto *needle = reinterpret_cast<const uint8_t *>(m_needle.constData());
    // The anchor of a match at `start` stands at start + m_anchor, for start in [0, size - length].
    const char *first = text + m_anchor;
    const char *end = text + (haystack.size() - length) + m_anchor + 1;
    const auto matchesAt = [&](const char *anchorHit) {
        const auto *start = reinterpret_cast<const uint8_t *>(anchorHit - m_anchor);
        for (qsizetype i = 0; i < length; ++i)
            if (fold[start[i]] != needle[i])
                return false;
        return true;
    };
    // The next hit of each spelling of the anchor byte; the earliest is checked first.
    std::array<const char *, 4> next{};
    for (int s = 0; s < m_anchorSpellings; ++s)
        next[size_t(s)] = static_cast<const char *>(std::memchr(first, m_anchorBytes[size_t(s)], size_t(end - first)));
    for (;;) {
        int earliest = -1;
        for (int s = 0; s < m_anchorSpellings; ++s)
            if (next[size_t(s)] && (earliest < 0 || next[size_t(s)] < next[size_t(earliest)]))
                earliest = s;
        if (earliest < 0)
            return false;
        const char *hit = next[size_t(earliest)];
        if (matchesAt(hit))
            return true;
        next[size_t(earliest)] =
            static_cast<const char *>(std::memchr(hit + 1, m_anchorBytes[size_t(earliest)], size_t(end - hit - 1)));
    }
}

bool SkillSearch::matches(const Catalogue &cat, int row) const
{
    return occursIn(cat.cell(Catalogue::Name, row)) || occursIn(cat.cell(Catalogue::Description, row));
}

} // namespace bvt
