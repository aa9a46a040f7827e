#pragma once
// The four filter boxes (class, type, attribute, chapter) shared by the skill list window and both
// sides of the character editor: their texts as plain data, their no-filter texts, the match rule,
// the attribute refill and the filter pass over the catalogue. No widgets here: a window reads its
// boxes into FilterTexts, runs a pass and shows the rows it gets back.
#include "browsing/core/SkillSearch.h"
#include "data/Catalogue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace bvt {

// The boxes in the order in which the match rule tests them.
enum class FilterBox { Class = 0, Type = 1, Attribute = 2, Chapter = 3 };
inline constexpr std::array<FilterBox, 4> kFilterBoxes = {FilterBox::Class, FilterBox::Type, FilterBox::Attribute,
                                                          FilterBox::Chapter};

// The SkillTable column a box tests: class 1, type 2, attribute 3, chapter 4.
int filterColumn(FilterBox box);
// The language key of a box's no-filter text ("FilterClass", "FilterType", ...).
QByteArrayView noFilterKey(FilterBox box);
// The fixed first list entry of a box ("Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter").
// It stays this German text whatever the language file says.
QByteArrayView firstEntry(FilterBox box);
// The two type entries after "Typfilter".
inline constexpr QByteArrayView kEliteType = "Elite-Fertigkeit";
inline constexpr QByteArrayView kStandardType = "Standard";

// The texts of the four boxes of one window side (bytes, as the catalogue holds them), and the
// text of the side's search box as typed (empty: no search). A character file stores the four
// box texts only.
struct FilterTexts {
    QByteArray classText;
    QByteArray typeText;
    QByteArray attributeText;
    QByteArray chapterText;
    QString search = {};

    QByteArray &text(FilterBox box);
    const QByteArray &text(FilterBox box) const;
    bool operator==(const FilterTexts &) const = default;
};

// The no-filter texts as the language file gives them now (empty texts without a valid language file).
FilterTexts noFilterTexts();

// The list entries of a box when a window is created: the fixed first entry, then for class,
// attribute and chapter the catalogue list as it stands (repeated attribute names included), for
// the type box "Elite-Fertigkeit" and "Standard".
QList<QByteArray> initialEntries(FilterBox box, const Catalogue &cat = catalogue());

// The match rule for one set of box texts. A box lets a row pass when its text equals its no-filter
// text or equals the row's value in its column, byte for byte; the boxes are tested in the order
// class, type, attribute, chapter and the first one that refuses ends the test. A row that the
// boxes pass must then match the search text (SkillSearch).
class FilterMatch final {
public:
    // Looks the no-filter texts up now. A pass builds one FilterMatch and keeps it for all its rows:
    // the language file is loaded once for the run, so the texts cannot change while a pass runs.
    explicit FilterMatch(const FilterTexts &boxes);
    FilterMatch(const FilterTexts &boxes, const FilterTexts &noFilter);

    // True when all four boxes stand at their no-filter texts and there is no search text.
    bool filtersNothing() const { return m_activeCount == 0 && m_search.isEmpty(); }
    bool passes(const Catalogue &cat, int row) const;

private:
    struct ActiveBox {
        int column;
        QByteArray text;
    };
    std::array<ActiveBox, 4> m_active;
    int m_activeCount = 0;
    SkillSearch m_search;
};

// The match rule for a single row, with the no-filter texts looked up now (moving skills between
// the editor's lists tests one row at a time).
bool rowPasses(const Catalogue &cat, int row, const FilterTexts &boxes);

// The attribute refill for a class text. The box's entries are replaced as a whole, so the old
// entries play no part: the first entry is the no-filter text of "FilterAttribute", then the
// attributes of the class (or of every class when the class text is the no-filter text of
// "FilterClass"), each name once unless it matches the first entry.
struct AttributeRefill {
    QList<QByteArray> entries;
    // True when the box's text is set back to the no-filter text. The window sets FillingAttributes
    // while it applies that (QScopedValueRollback), so the change starts no second pass. Replacing a
    // QComboBox's items also touches its edit text: put `text` back afterwards under the same flag.
    bool resetText = false;
    // The box's text after the refill: the no-filter text when reset, else the text it had.
    QByteArray text;
};
AttributeRefill FillAttributeFilter(const QByteArray &boxText, QByteArrayView classText,
                                    const Catalogue &cat = catalogue());
// The same with the no-filter texts given (only its class and attribute texts are read).
AttributeRefill FillAttributeFilter(const QByteArray &boxText, QByteArrayView classText, const FilterTexts &noFilter,
                                    const Catalogue &cat);

// What a pass reports while it runs. The progress callback gets the position after every row walked,
// 100 * (r + 1) / R rounded halves to even, and is where the window services pending events. The
// abandon check is asked right after each progress call: when it answers true the pass stops and
// yields nothing.
//
// Re-entrancy: a box may change while a pass services events. The windows abandon the running pass:
// the change starts a new pass at once (inside the old one's event servicing), the new pass makes
// its FilterPassCounter ticket the latest, and the old pass, when control comes back to it, sees it
// is superseded, stops and leaves the list alone. The list therefore always ends with the result of
// the latest box texts.
struct PassHooks {
    std::function<void(int percent)> progress;
    std::function<bool()> abandoned;
    // The skill list window reports progress on every row also when nothing is filtered; the editor's
    // shortcut reports nothing.
    bool progressWhenUnfiltered = true;
};

// One filter pass over all catalogue rows: the passing rows in catalogue order, or nothing when the
// pass was abandoned. When all four boxes are at their no-filter texts and there is no search text,
// every row passes untested.
std::optional<std::vector<int>> passingRows(const Catalogue &cat, const FilterTexts &boxes,
                                            const PassHooks &hooks = {});
// A pass over given candidates (catalogue rows; -1 for a name the catalogue lacks), as the editor's
// right side walks the character's skills: the places in `candidates` that pass, in order. A
// candidate of -1 has no class, type, attribute, chapter or description, so it passes only a pass
// that filters nothing.
std::optional<std::vector<int>> passingCandidates(const Catalogue &cat, std::span<const int> candidates,
                                                  const FilterTexts &boxes, const PassHooks &hooks = {});

// Tells a running pass that a newer one has started. Each window side owns one.
class FilterPassCounter final {
public:
    // Called at the start of a pass; the ticket stays the latest until the next start.
    int start() { return ++m_latest; }
    bool superseded(int ticket) const { return ticket != m_latest; }

private:
    int m_latest = 0;
};

} // namespace bvt
