#pragma once
// The text search of the skill list and the character editor: a skill matches when its name or
// its description contains the searched text, letter case ignored (German letters included, on
// the catalogue's Windows-1252 bytes). It combines with the four filter boxes: a row is shown when
// the boxes pass it and the text matches. The windows and bvt-tool use this one rule.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

namespace bvt {

class Catalogue;

class SkillSearch final {
public:
    // An empty search matches every row.
    SkillSearch() = default;
    // The text as the user typed it. A text that Windows-1252 cannot spell occurs in no catalogue
    // text, so it matches nothing (instead of searching for the '?' it would turn into).
    explicit SkillSearch(const QString &text);
    // The text as catalogue bytes.
    static SkillSearch fromBytes(QByteArrayView text);

    bool isEmpty() const { return m_needle.isEmpty() && !m_impossible; }
    // Name (column 0) or description (column 6) contains the text.
    bool matches(const Catalogue &cat, int row) const;
    // Whether the text occurs in these bytes, letter case ignored.
    bool occursIn(QByteArrayView haystack) const;

private:
    void prepare(QByteArrayView text);

    QByteArray m_needle; // folded
    // The needle's least frequent byte: every spelling of it is looked for with memchr, and the
    // needle is compared around each hit.
    qsizetype m_anchor = 0;
    std::array<char, 4> m_anchorBytes{};
    int m_anchorSpellings = 0;
    bool m_impossible = false;
};

} // namespace bvt
