/*
 * Turns the four filter boxes into tests over catalogue rows. A table gives each box its column,
 * language key and fixed first entry. FilterMatch keeps only the boxes whose text differs from the
 * no-filter text and tests them before the search. runPass walks the candidates once with one
 * FilterMatch and serves both pass functions, while FillAttributeFilter rebuilds the attribute
 * list through AttributeEntries.
 */
#include "browsing/core/SkillFilters.h"

#include "presentation/core/Language.h"
#include "data/IniFile.h"
#include "data/Numbers.h"

#include <QHash>

namespace bvt {

namespace {

struct BoxFacts {
    int column;
    QByteArrayView key;
    QByteArrayView firstEntry;
};

// Indexed by the FilterBox value, so the order must match the enum: class, type, attribute,
// chapter.
constexpr std::array<BoxFacts, 4> kBoxFacts = {{
    {Catalogue::Class, "FilterClass", "Klassenfilter"},
    {Catalogue::Type, "FilterType", "Typfilter"},
    {Catalogue::Attribute, "FilterAttribute", "Attributfilter"},
    {Catalogue::Chapter, "FilterChapter", "Kapitelfilter"},
}};

const BoxFacts &facts(FilterBox box) { return kBoxFacts[size_t(box)]; }

void appendAll(QList<QByteArray> &out, const TextList &list)
{
    out.reserve(out.size() + list.size());
    for (int i = 0; i < list.size(); ++i)
        out.append(list.at(i).toByteArray());
}

// Uppercases byte by byte with upperAnsi and keeps the length; the result is used only as a
// case-ignoring key.
QByteArray upperKey(QByteArrayView text)
{
    QByteArray key(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        key[i] = char(upperAnsi(static_cast<unsigned char>(text[i])));
    return key;
}

// The attribute box's list while it is refilled, with the first place of each name (case ignored).
class AttributeEntries final {
public:
    explicit AttributeEntries(const QByteArray &first) { add(first, upperKey(first)); }

    // A name is added unless it already stands after the first entry; a name whose first place is the
    // first entry (the no-filter text) is added every time.
    void addUnlessListed(QByteArrayView name)
    {
        // With a first entry "Any" and names "Fire", "FIRE", "any", the list becomes "Any",
        // "Fire", "any": FIRE finds Fire at place 1 and is dropped, while "any" finds place 0 and
        // is added.
        QByteArray key = upperKey(name);
        const auto place = m_firstPlace.constFind(key);
        if (place == m_firstPlace.constEnd())
            add(name, std::move(key));
        else if (*place == 0)
            m_entries.append(name.toByteArray());
    }
    QList<QByteArray> take() { return std::move(m_entries); }

private:
    void add(QByteArrayView name, QByteArray key)
    {
        m_firstPlace.insert(std::move(key), int(m_entries.size()));
        m_entries.append(name.toByteArray());
    }

    QList<QByteArray> m_entries;
    QHash<QByteArray, int> m_firstPlace;
};

// Walks the candidates, testing each through its catalogue row. The row of candidate i is rowOf(i).
template <typename RowOf>
std::optional<std::vector<int>> runPass(const Catalogue &cat, int count, RowOf rowOf, const FilterTexts &boxes,
                                        const PassHooks &hooks)
{
    const FilterMatch match(boxes);
    const bool unfiltered = match.filtersNothing();
    // The abandon check runs only together with progress, so a pass without a progress callback,
    // or an unfiltered one with progressWhenUnfiltered off, cannot be abandoned.
    const bool report = hooks.progress && (!unfiltered || hooks.progressWhenUnfiltered);
    std::vector<int> passing;
    passing.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int row = rowOf(i);
        // When nothing is filtered, every candidate passes untested, a -1 row included; otherwise
        // -1 fails. The index i is stored, not the row.
        if (unfiltered || (row >= 0 && match.passes(cat, row)))
            passing.push_back(i);
        if (report) {
            hooks.progress(percentOf(i + 1, count));
            if (hooks.abandoned && hooks.abandoned())
                return std::nullopt;
        }
    }
    return passing;
}

} // namespace

int filterColumn(FilterBox box) { return facts(box).column; }
QByteArrayView noFilterKey(FilterBox box) { return facts(box).key; }
QByteArrayView firstEntry(FilterBox box) { return facts(box).firstEntry; }

QByteArray &FilterTexts::text(FilterBox box)
{
    switch (box) {
    case FilterBox::Class:
        return classText;
    case FilterBox::Type:
        return typeText;
    case FilterBox::Attribute:
        return attributeText;
    case FilterBox::Chapter:
        // Chapter, and any value outside the enum, falls through to chapterText, so every path
        // returns a member.
        break;
    }
    return chapterText;
}

// Reuses the switch above; the const_cast only selects that overload, and the result still refers
// to this object's member.
const QByteArray &FilterTexts::text(FilterBox box) const { return const_cast<FilterTexts *>(this)->text(box); }

FilterTexts noFilterTexts()
{
    FilterTexts t;
    for (FilterBox box : kFilterBoxes)
        t.text(box) = GetText(noFilterKey(box));
    return t;
}

QList<QByteArray> initialEntries(FilterBox box, const Catalogue &cat)
{
    QList<QByteArray> entries{firstEntry(box).toByteArray()};
    switch (box) {
    case FilterBox::Class:
        appendAll(entries, cat.classList());
        break;
    case FilterBox::Type:
        entries << kEliteType.toByteArray() << kStandardType.toByteArray();
        break;
    case FilterBox::Attribute:
        appendAll(entries, cat.attributeList());
        break;
    case FilterBox::Chapter:
        appendAll(entries, cat.chapterList());
        break;
    }
    return entries;
}

FilterMatch::FilterMatch(const FilterTexts &boxes) : FilterMatch(boxes, noFilterTexts()) {}

FilterMatch::FilterMatch(const FilterTexts &boxes, const FilterTexts &noFilter) : m_search(boxes.search)
{
    // Boxes enter m_active in kFilterBoxes order, at most four, so passes tests the class box
    // first.
    for (FilterBox box : kFilterBoxes)
        if (boxes.text(box) != noFilter.text(box))
            m_active[size_t(m_activeCount++)] = {filterColumn(box), boxes.text(box)};
}

bool FilterMatch::passes(const Catalogue &cat, int row) const
{
    for (int i = 0; i < m_activeCount; ++i) {
        const ActiveBox &box = m_active[size_t(i)];
        if (cat.cell(box.column, row) != QByteArrayView(box.text))
            return false;
    }
    // The search runs only after every active box has matched; an empty search accepts the row.
    return m_search.isEmpty() || m_search.matches(cat, row);
}

bool rowPasses(const Catalogue &cat, int row, const FilterTexts &boxes) { return FilterMatch(boxes).passes(cat, row); }

AttributeRefill FillAttributeFilter(const QByteArray &boxText, QByteArrayView classText, const Catalogue &cat)
{
    return FillAttributeFilter(boxText, classText, noFilterTexts(), cat);
}

AttributeRefill FillAttributeFilter(const QByteArray &boxText, QByteArrayView classText, const FilterTexts &noFilter,
                                    const Catalogue &cat)
{
    const TextList &names = cat.attributeList();
    const TextList &classes = cat.attributeClassList();
    // A class counts as chosen when its text differs byte for byte from the no-filter class text.
    const bool classChosen = classText != QByteArrayView(noFilter.classText);
    AttributeEntries entries(noFilter.attributeText);
    for (int i = 0; i < names.size(); ++i)
        if (!classChosen || (i < classes.size() && classes.at(i) == classText))
            entries.addUnlessListed(names.at(i));

    AttributeRefill refill;
    refill.entries = entries.take();
    refill.resetText = classChosen;
    // Choosing a class resets the box to the no-filter text; otherwise the box keeps the text it
    // had.
    refill.text = classChosen ? noFilter.attributeText : boxText;
    return refill;
}

std::optional<std::vector<int>> passingRows(const Catalogue &cat, const FilterTexts &boxes, const PassHooks &hooks)
{
    // Candidate i is catalogue row i, so the returned indexes are rows.
    return runPass(
        cat, cat.rowCount(), [](int i) { return i; }, boxes, hooks);
}

std::optional<std::vector<int>> passingCandidates(const Catalogue &cat, std::span<const int> candidates,
                                                  const FilterTexts &boxes, const PassHooks &hooks)
{
    // Returns positions in candidates, not rows; the lambda refers to the span, which outlives it
    // because runPass finishes within this call.
    return runPass(
        cat, int(candidates.size()), [&](int i) { return candidates[size_t(i)]; }, boxes, hooks);
}

} // namespace bvt
