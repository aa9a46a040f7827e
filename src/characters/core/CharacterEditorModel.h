#pragma once
// The two lists of the character editor without their widgets: the character's skills, the left
// list (catalogue skills the character does not have) and the right list (the character's skills),
// each as its side's filters show it; the filter pass of a side, moving skills from one side to the
// other, and the status texts.
//
// Skills the catalogue lacks (a file may name them) have no class, type, attribute or chapter.
// They stay in the character, and a side shows them only while all four of its filters stand at
// their no-filter texts. One that is moved out of the character stays on offer on the left, under
// the same rule, until the editor closes, so it can be moved back.
#include "browsing/core/SkillFilters.h"
#include "characters/core/CharacterFile.h"
#include "characters/core/MoveHistory.h"
#include "data/Catalogue.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace bvt {

enum class EditorSide { Left = 0, Right = 1 };
inline constexpr std::array<EditorSide, 2> kEditorSides = {EditorSide::Left, EditorSide::Right};
EditorSide otherSide(EditorSide side);

// A side's four filter texts as the character stores them (left: Sort/0..3, right: Sort/4..7).
FilterTexts sideFilters(const CharacterData &data, EditorSide side);
void setSideFilters(CharacterData &data, EditorSide side, const FilterTexts &texts);

// Skill names compared as the editor's lookups compare them: letter case ignored (Windows-1252).
QByteArray skillKey(QByteArrayView name);

// The rows of one list box: skill names in the order of compareSkillNames, shown as text.
class SkillNameList final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QList<QByteArray> &names() const { return m_names; }
    QByteArray name(int row) const { return m_names.value(row); }
    int size() const { return int(m_names.size()); }

    // Replaces every row; names must already be in list order.
    void setSortedNames(QList<QByteArray> names);
    // Puts each name at its sorted place, after the names that compare equal to it.
    void insertNames(const QList<QByteArray> &names);
    // Removes the rows at these places (any order; places outside the list are ignored).
    void removeRowsAt(QList<int> rows);

private:
    QList<QByteArray> m_names;
};

class CharacterEditorModel final {
public:
    explicit CharacterEditorModel(const Catalogue &cat = catalogue());

    // The character's skills, sorted with compareSkillNames; duplicates possible.
    const QList<QByteArray> &characterSkills() const { return m_skills; }
    SkillNameList &list(EditorSide side) { return m_lists[size_t(side)]; }
    const SkillNameList &list(EditorSide side) const { return m_lists[size_t(side)]; }
    // Names the catalogue lacks that were moved out of the character, offered on the left.
    const QList<QByteArray> &releasedUnknownSkills() const { return m_released; }

    // "rows shown / catalogue rows", e.g. "12 / 100".
    QString statusText(EditorSide side) const;

    // A new character: no skills, the whole catalogue on the left.
    void newCharacter();
    // A character read from a file: its skills on the right, the rest of the catalogue on the left,
    // both unfiltered. progress gets (i + 1) / skills * 100 after each of the character's skills.
    void openCharacter(const QList<QByteArray> &skills, const std::function<void(int)> &progress = {});

    // One filter pass of a side with the side's box texts: the left list becomes the catalogue
    // skills that pass and are not in the character, the right list the character's skills that
    // pass. When the boxes filter nothing no row is tested and no progress is reported. A pass that
    // hooks.abandoned ends leaves the list alone and returns false; one that sees the character's
    // skills change while it services events starts again, so it never shows an old state.
    bool filter(EditorSide side, const FilterTexts &boxes, const PassHooks &hooks = {});

    // Moves the rows (places in the side's list) to the other side: into the character from the
    // left, out of it from the right. A skill moved out of the character leaves it with all its
    // copies (a file may name one skill twice) and is offered once on the left. A moved skill that
    // the destination's filters hide leaves the source list without appearing in the destination.
    // Returns those hidden names.
    QList<QByteArray> move(EditorSide from, const QList<int> &rows, const FilterTexts &destination);

    // "Nur eigene Klassen": the left list offers only the skills of the two classes and the
    // classless ones ("Keine"), and names the catalogue lacks. Off at first. Takes effect with the
    // next pass of the left side.
    void setOwnClassesOnly(bool on, const QByteArray &class1, const QByteArray &class2);
    bool ownClassesOnly() const { return m_ownClassesOnly; }
    // Whether the catalogue skill of this name belongs to neither class and is not classless
    // (false for a name the catalogue lacks).
    bool outsideClasses(QByteArrayView name, const QByteArray &class1, const QByteArray &class2) const;

    // The state that moves change, and putting one back (undo and redo); both lists are then
    // filled anew under the sides' texts.
    EditorSkills skillsState() const { return {m_skills, m_released}; }
    void restoreSkills(const EditorSkills &state, const FilterTexts &left, const FilterTexts &right);

private:
    std::optional<QList<QByteArray>> leftPass(const FilterTexts &boxes, const PassHooks &hooks) const;
    std::optional<QList<QByteArray>> rightPass(const FilterTexts &boxes, const PassHooks &hooks) const;
    // True when the name passes the filters: its catalogue row by the match rule, a name the
    // catalogue lacks only when the filters filter nothing.
    bool passes(const QByteArray &name, const FilterTexts &boxes) const;
    void addSkill(const QByteArray &name);
    void removeSkill(const QByteArray &name);
    bool inCatalogue(const QByteArray &name) const;
    bool offeredByClass(int row) const;

    const Catalogue &m_cat;
    QList<QByteArray> m_skills;
    QList<QByteArray> m_released;
    std::array<SkillNameList, 2> m_lists;
    bool m_ownClassesOnly = false;
    QByteArray m_class1;
    QByteArray m_class2;
    // Counts changes of the character's skills; a running pass compares it.
    uint64_t m_generation = 0;
};

} // namespace bvt
