#pragma once
// The library's favourites: character files pinned at the top of the list, kept in bvt.ini
// ([Bibliothek] Favorit0, Favorit1, ...) as the file system's bytes of their absolute paths.
#include <QSet>
#include <QString>

namespace bvt {

// The stored favourites; empty when bvt.ini cannot be read.
QSet<QString> libraryFavourites();
// Pins or unpins the file; a path an INI line cannot carry is not stored. A bvt.ini that cannot
// be written keeps the old list: a favourite is a comfort, not worth a message.
void setLibraryFavourite(const QString &path, bool favourite);
// Stores a folder as the character folder ([Settings] CharacterFolder), as choosing a file in it does.
void chooseCharacterFolder(const QString &folder);

} // namespace bvt
