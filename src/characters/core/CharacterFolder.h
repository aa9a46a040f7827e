#pragma once
// The folder the character file dialogs start in: the folder of the character file the user chose
// last, kept in bvt.ini ([Settings] CharacterFolder) so that it lasts from one run to the next.
#include <QString>

namespace bvt {

// The stored folder when it still exists; else the user's home folder (also for a bvt.ini
// written before the key existed, or one that cannot be read).
QString characterFolder();

// Stores the folder of a chosen character file. A folder whose name an INI line cannot carry
// exactly (a line break in it, blanks or control characters at either end) is not stored;
// the stored one stays. When bvt.ini cannot be read or written nothing is stored and nothing
// reported: the choice itself stands.
void rememberCharacterFolder(const QString &chosenFile);

// The file name the save dialog proposes for a character's name: a name only, never a way into
// another folder. Path separators become "-", control characters go, leading dots, "~" and
// blanks go, and it is cut to a length every file system takes. Empty when nothing is left.
QString proposedCharacterFileName(const QString &characterName);

} // namespace bvt
