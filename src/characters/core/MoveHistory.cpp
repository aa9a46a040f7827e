/*
 * Undo and redo for skill moves, kept as two stacks of states. undo and redo each push the passed
 * current state onto the opposite stack.
 */
#include "characters/core/MoveHistory.h"

namespace bvt {

void MoveHistory::recordMove(EditorSkills before)
{
    m_undo.push_back(std::move(before));
    // A new move clears redo, since those states no longer follow from the current one.
    m_redo.clear();
}

std::optional<EditorSkills> MoveHistory::undo(EditorSkills current)
{
    if (m_undo.empty())
        return std::nullopt;
    EditorSkills previous = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(std::move(current));
    return previous;
}

std::optional<EditorSkills> MoveHistory::redo(EditorSkills current)
{
    if (m_redo.empty())
        return std::nullopt;
    EditorSkills next = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(std::move(current));
    return next;
}

void MoveHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

} // namespace bvt
