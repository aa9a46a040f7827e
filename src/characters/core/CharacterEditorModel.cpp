/*
 * Keeps the character's skills and the unknown names released from it, and fills the two
 * SkillNameList models from them and the catalogue. openCharacter and restoreSkills rebuild both
 * lists, and filter runs one side's pass and replaces that list. move changes m_skills and
 * m_released, then patches the source and destination lists row by row instead of running a pass.
 * Every change of the skills bumps m_generation, so a filter pass that services events through its
 * hooks notices the change and starts again. Names are matched through skillKey or
 * case-insensitive catalogue lookups, and lists are kept in compareSkillNames order.
 */
#include "characters/core/CharacterEditorModel.h"

#include "characters/core/CharacterChecks.h"

#include "platform/core/TextCodec.h"
#include "data/IniFile.h"
#include "data/Numbers.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace bvt {

namespace {

// CharacterData::filters holds both sides: Left uses indices 0..3 and Right uses 4..7, so box n of
// Right is at 4 + n.
constexpr int kFiltersPerSide = 4;

// Upper-cased keys, so membership tests ignore letter case in the same way as every other skillKey
// lookup.
QSet<QByteArray> keysOf(const QList<QByteArray> &names)
{
    QSet<QByteArray> keys;
    keys.reserve(names.size());
    for (const QByteArray &name : names)
        keys.insert(skillKey(name));
    return keys;
}

// The place after every name that compares equal to name.
qsizetype sortedPlace(const QList<QByteArray> &sorted, const QByteArray &name)
{
    // upper_bound needs sorted in compareSkillNames order. With "a", "b", "B" and name "b" it
    // returns 3, so an inserted duplicate goes after the existing copies.
    const auto place =
        std::upper_bound(sorted.begin(), sorted.end(), name,
                         [](const QByteArray &a, const QByteArray &b) { return compareSkillNames(a, b) < 0; });
    return std::distance(sorted.begin(), place);
}

qsizetype indexIgnoringCase(const QList<QByteArray> &names, const QByteArray &name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (equalsIgnoreCase(names[i], name))
            return i;
    return -1;
}

} // namespace

EditorSide otherSide(EditorSide side) { return side == EditorSide::Left ? EditorSide::Right : EditorSide::Left; }

FilterTexts sideFilters(const CharacterData &data, EditorSide side)
{
    const size_t first = size_t(side) * kFiltersPerSide;
    FilterTexts texts;
    for (FilterBox box : kFilterBoxes)
        texts.text(box) = data.filters[first + size_t(box)];
    return texts;
}

void setSideFilters(CharacterData &data, EditorSide side, const FilterTexts &texts)
{
    const size_t first = size_t(side) * kFiltersPerSide;
    for (FilterBox box : kFilterBoxes)
        data.filters[first + size_t(box)] = texts.text(box);
}

QByteArray skillKey(QByteArrayView name)
{
    // Works byte by byte through upperAnsi, so the key has the name's length and is built from
    // Windows-1252 bytes, not from decoded text.
    QByteArray key(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        key[i] = char(upperAnsi(static_cast<unsigned char>(name[i])));
    return key;
}

// ---- SkillNameList ----

int SkillNameList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : size(); }

QVariant SkillNameList::data(const QModelIndex &index, int role) const
{
    // Only DisplayRole yields text. m_names keeps the raw bytes and fromAnsi decodes them for
    // display.
    if (!index.isValid() || index.row() >= size() || role != Qt::DisplayRole)
        return {};
    return fromAnsi(m_names[index.row()]);
}

void SkillNameList::setSortedNames(QList<QByteArray> names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

void SkillNameList::insertNames(const QList<QByteArray> &names)
{
    // Row by row while the list box can follow cheaply; a large batch is merged and shown anew.
    constexpr qsizetype kRowByRow = 64;
    if (names.size() <= kRowByRow) {
        for (const QByteArray &name : names) {
            // Each place is looked up in the current rows, so names already inserted from this
            // batch count and the list stays sorted.
            const int place = int(sortedPlace(m_names, name));
            beginInsertRows({}, place, place);
            m_names.insert(place, name);
            endInsertRows();
        }
        return;
    }
    // The merged list is sorted anew and replaces all rows with a single model reset.
    QList<QByteArray> merged = m_names + names;
    sortSkillNames(merged);
    setSortedNames(std::move(merged));
}

void SkillNameList::removeRowsAt(QList<int> rows)
{
    // Sorting and dropping duplicates and out-of-range rows lets the loop below form blocks. For a
    // list of 6 rows, {5, 2, 3, 3, 9} becomes {2, 3, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= size(); });
    // From the end, one block of neighbouring rows at a time.
    qsizetype end = rows.size();
    while (end > 0) {
        qsizetype begin = end - 1;
        // Walks back while the rows are consecutive. {2, 3, 5} removes 5 first, then 2..3, so a
        // removal never shifts the rows still to come.
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        const int first = rows[begin];
        const int last = rows[end - 1];
        beginRemoveRows({}, first, last);
        m_names.remove(first, last - first + 1);
        endRemoveRows();
        end = begin;
    }
}

// ---- CharacterEditorModel ----

CharacterEditorModel::CharacterEditorModel(const Catalogue &cat) : m_cat(cat) {}

QString CharacterEditorModel::statusText(EditorSide side) const
{
    // The count of rows shown on that side over the catalogue's row count, whatever the filters or
    // the character hide.
    return QStringLiteral("%1 / %2").arg(list(side).size()).arg(m_cat.rowCount());
}

void CharacterEditorModel::newCharacter() { openCharacter({}); }

void CharacterEditorModel::openCharacter(const QList<QByteArray> &skills, const std::function<void(int)> &progress)
{
    // Bumped so that a filter pass running during the open sees a changed skill set and restarts.
    ++m_generation;
    m_skills = skills;
    sortSkillNames(m_skills);
    // Unknown names released from an earlier character are not offered for this one.
    m_released.clear();
    list(EditorSide::Right).setSortedNames(m_skills);

    QSet<QByteArray> taken;
    taken.reserve(m_skills.size());
    for (qsizetype i = 0; i < m_skills.size(); ++i) {
        // Progress covers only the building of the key set; the catalogue walk below reports
        // nothing.
        taken.insert(skillKey(m_skills[i]));
        if (progress)
            progress(percentOf(i + 1, m_skills.size()));
    }
    QList<QByteArray> offered;
    offered.reserve(m_cat.rowCount());
    for (int row = 0; row < m_cat.rowCount(); ++row) {
        const QByteArrayView name = m_cat.cell(Catalogue::Name, row);
        // The left list is unfiltered here, but own-classes-only still applies; no unknown name
        // appears because m_released is empty.
        if (!taken.contains(skillKey(name)) && offeredByClass(row))
            offered.append(name.toByteArray());
    }
    sortSkillNames(offered);
    list(EditorSide::Left).setSortedNames(std::move(offered));
}

bool CharacterEditorModel::filter(EditorSide side, const FilterTexts &boxes, const PassHooks &hooks)
{
    for (;;) {
        // The generation is recorded for this attempt, and the wrapped abandoned hook compares
        // against it.
        const uint64_t generation = m_generation;
        bool skillsChanged = false;
        PassHooks pass = hooks;
        // The hooks handed to the pass report no progress for an unfiltered pass.
        pass.progressWhenUnfiltered = false;
        // An abandon request from the caller wins. Otherwise a change of m_generation since the
        // snapshot abandons this attempt and marks it for a retry.
        pass.abandoned = [&] {
            if (hooks.abandoned && hooks.abandoned())
                return true;
            skillsChanged = m_generation != generation;
            return skillsChanged;
        };
        std::optional<QList<QByteArray>> names =
            side == EditorSide::Left ? leftPass(boxes, pass) : rightPass(boxes, pass);
        if (names) {
            list(side).setSortedNames(std::move(*names));
            return true;
        }
        // If the caller abandoned the pass, the list stays as it was; if the skills changed, the
        // loop runs the pass again on the new state.
        if (!skillsChanged)
            return false;
    }
}

std::optional<QList<QByteArray>> CharacterEditorModel::leftPass(const FilterTexts &boxes, const PassHooks &hooks) const
{
    // No value from passingRows means the pass was abandoned, and that is passed upwards as
    // nullopt.
    const std::optional<std::vector<int>> rows = passingRows(m_cat, boxes, hooks);
    if (!rows)
        return std::nullopt;
    const QSet<QByteArray> taken = keysOf(m_skills);
    QList<QByteArray> names;
    names.reserve(qsizetype(rows->size()));
    for (const int row : *rows) {
        const QByteArrayView name = m_cat.cell(Catalogue::Name, row);
        if (!taken.contains(skillKey(name)) && offeredByClass(row))
            names.append(name.toByteArray());
    }
    // Released unknown names have no catalogue row, so they join only when every box is at its
    // no-filter text.
    if (FilterMatch(boxes).filtersNothing())
        names += m_released;
    // Sorted again because the released names were appended after the catalogue rows.
    sortSkillNames(names);
    return names;
}

std::optional<QList<QByteArray>> CharacterEditorModel::rightPass(const FilterTexts &boxes, const PassHooks &hooks) const
{
    std::vector<int> rows;
    rows.reserve(size_t(m_skills.size()));
    for (const QByteArray &skill : m_skills)
        rows.push_back(m_cat.column(Catalogue::Name).indexOfIgnoreCase(skill));
    const std::optional<std::vector<int>> places = passingCandidates(m_cat, rows, boxes, hooks);
    if (!places)
        return std::nullopt;
    QList<QByteArray> names;
    names.reserve(qsizetype(places->size()));
    for (const int place : *places)
        names.append(m_skills[place]);
    return names;
}

bool CharacterEditorModel::inCatalogue(const QByteArray &name) const
{
    return m_cat.column(Catalogue::Name).indexOfIgnoreCase(name) >= 0;
}

bool CharacterEditorModel::passes(const QByteArray &name, const FilterTexts &boxes) const
{
    const int row = m_cat.column(Catalogue::Name).indexOfIgnoreCase(name);
    return row >= 0 ? rowPasses(m_cat, row, boxes) : FilterMatch(boxes).filtersNothing();
}

void CharacterEditorModel::addSkill(const QByteArray &name)
{
    // Inserted after any equal names, so m_skills stays ordered. An unknown name that comes back
    // into the character is no longer offered as released.
    m_skills.insert(sortedPlace(m_skills, name), name);
    if (const qsizetype released = indexIgnoringCase(m_released, name); released >= 0)
        m_released.removeAt(released);
}

void CharacterEditorModel::removeSkill(const QByteArray &name)
{
    // Every copy leaves: a name offered on the left is never in the character.
    m_skills.removeIf([&name](const QByteArray &skill) { return equalsIgnoreCase(skill, name); });
    // Catalogue names return to the left through the catalogue itself. Only unknown names are
    // remembered, and each only once.
    if (!inCatalogue(name) && indexIgnoringCase(m_released, name) < 0)
        m_released.append(name);
}

QList<QByteArray> CharacterEditorModel::move(EditorSide from, const QList<int> &rows, const FilterTexts &destination)
{
    // Bumped first so that a pass running while the lists change restarts.
    ++m_generation;
    SkillNameList &source = list(from);
    QList<int> places = rows;
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    // Rows are deduplicated and clipped before any name is read, so a repeated selection moves a
    // name only once.
    places.removeIf([&source](int row) { return row < 0 || row >= source.size(); });

    QList<QByteArray> shown;
    QList<QByteArray> hidden;
    QSet<QByteArray> movedOut;
    for (const int row : places) {
        // All names are read before any row is removed, so the row numbers still match the source
        // list.
        const QByteArray name = source.name(row);
        if (from == EditorSide::Left) {
            addSkill(name);
        } else {
            // A skill the character holds twice goes once, with all its copies.
            if (movedOut.contains(skillKey(name)))
                continue;
            movedOut.insert(skillKey(name));
            removeSkill(name);
        }
        const int catalogueRow = m_cat.column(Catalogue::Name).indexOfIgnoreCase(name);
        // A skill leaving the right side is offered on the left only if it may be. That holds for
        // every unknown name, but a catalogue name only when own-classes-only lets its class
        // through.
        const bool offered = from == EditorSide::Left || catalogueRow < 0 || offeredByClass(catalogueRow);
        (offered && passes(name, destination) ? shown : hidden).append(name);
    }
    // The copies that were not selected leave the right list as well.
    for (int row = 0; row < source.size() && !movedOut.isEmpty(); ++row)
        if (movedOut.contains(skillKey(source.name(row))))
            places.append(row);
    source.removeRowsAt(places);
    list(otherSide(from)).insertNames(shown);
    // Hidden names have left the source list but do not appear on the other side. The caller gets
    // them.
    return hidden;
}

void CharacterEditorModel::setOwnClassesOnly(bool on, const QByteArray &class1, const QByteArray &class2)
{
    // No pass runs here; the left list changes only with its next filter call.
    m_ownClassesOnly = on;
    m_class1 = class1;
    m_class2 = class2;
}

bool CharacterEditorModel::offeredByClass(int row) const
{
    if (!m_ownClassesOnly)
        return true;
    const QByteArrayView skillClass = m_cat.cell(Catalogue::Class, row);
    // Exact byte comparison with the stored class texts, unlike the case-insensitive name lookups.
    return skillClass == kNoClass || skillClass == m_class1 || skillClass == m_class2;
}

bool CharacterEditorModel::outsideClasses(QByteArrayView name, const QByteArray &class1, const QByteArray &class2) const
{
    const int row = m_cat.column(Catalogue::Name).indexOfIgnoreCase(name);
    if (row < 0)
        return false;
    const QByteArrayView skillClass = m_cat.cell(Catalogue::Class, row);
    // Uses the given classes, not m_class1 and m_class2, so the answer does not depend on whether
    // own-classes-only is on.
    return skillClass != kNoClass && skillClass != class1 && skillClass != class2;
}

void CharacterEditorModel::restoreSkills(const EditorSkills &state, const FilterTexts &left, const FilterTexts &right)
{
    ++m_generation;
    m_skills = state.skills;
    m_released = state.released;
    // Both lists are rebuilt by passes without hooks, so neither pass can be abandoned.
    filter(EditorSide::Left, left);
    filter(EditorSide::Right, right);
}

} // namespace bvt
