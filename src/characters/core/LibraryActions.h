#pragma once
// What the library does to character files and folders: duplicate, rename (file and character
// name), move into a folder, new folder, move to the desktop's trash. Each returns the path it
// made, or the user's words for why it could not (German); an existing file is never replaced.
#include <QString>

namespace bvt {

struct LibraryActionResult {
    bool ok = false;
    // The new path (of the copy, the renamed or moved file, the new folder).
    QString path;
    QString error;
};

// A copy beside the file: "NAME (Kopie).fcd", "NAME (Kopie 2).fcd", ...
LibraryActionResult duplicateCharacterFile(const QString &path);
// Gives the character a new name and its file the name the save dialog would propose for it
// (in the same folder). The character is written as the editor writes it; other sections stay.
LibraryActionResult renameCharacter(const QString &path, const QString &newName);
// Moves the file into the folder, keeping its file name.
LibraryActionResult moveCharacterFile(const QString &path, const QString &folder);
// A new folder "name" inside parent; the name must be one folder name (no separators, not "." or "..").
LibraryActionResult createLibraryFolder(const QString &parent, const QString &name);
// Moves the file to the desktop's trash (QFile::moveToTrash).
LibraryActionResult trashCharacterFile(const QString &path);

// The first "stem (Kopie).fcd", "stem (Kopie 2).fcd", ... in the file's folder that does not exist.
QString freeCopyPath(const QString &path);

} // namespace bvt
