#pragma once
// Undo and redo of the skill moves in a character editor, back to the last save (or to the opening
// of the character). Each entry is the character's skills as they stood before a move.
#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

namespace bvt {

// What a move changes: the character's skills, and the names the catalogue lacks that were moved
// out of the character and are still offered on the left.
struct EditorSkills {
    QList<QByteArray> skills;
    QList<QByteArray> released;
    bool operator==(const EditorSkills &) const = default;
};

class MoveHistory final {
public:
    // Called before a move with the state it starts from; a new move drops what could be redone.
    void recordMove(EditorSkills before);
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // The state to go back to (the current one becomes redoable); nothing when there is none.
    std::optional<EditorSkills> undo(EditorSkills current);
    std::optional<EditorSkills> redo(EditorSkills current);
    // After a save, and when a character is opened or created: nothing before it can be undone.
    void clear();

private:
    std::vector<EditorSkills> m_undo;
    std::vector<EditorSkills> m_redo;
};

} // namespace bvt
