/*
 * Keeps the library's favourite paths in the settings file. Reading collects the value of every
 * key in the section whose name starts with the stem. Each change reads the current set, edits it,
 * clears the section and writes the sorted paths under fresh keys. Failures to open, read or write
 * are swallowed, so a failed read gives an empty set.
 */
#include "characters/core/LibraryFavourites.h"

#include "characters/core/CharacterFolder.h"
#include "platform/core/FileError.h"
#include "platform/core/FileName.h"
#include "data/Folders.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace bvt {

namespace {

constexpr QByteArrayView kSection = "Bibliothek";
constexpr QByteArrayView kKeyStem = "Favorit";

QByteArray keyOf(int i) { return kKeyStem.toByteArray() + QByteArray::number(i); }

} // namespace

QSet<QString> libraryFavourites()
{
    QSet<QString> paths;
    try {
        const auto settings = openSettings();
        for (const QByteArray &key : settings->model().keys(kSection)) {
            // Any suffix after the stem counts, so gaps or odd numbering in a hand-edited file
            // still load.
            if (key.startsWith(kKeyStem))
                paths.insert(decodeFileName(settings->ReadString(kSection, key, "")));
        }
    } catch (const FileError &) {
    }
    // A value that decodes to an empty path never enters the set.
    paths.remove(QString());
    return paths;
}

void setLibraryFavourite(const QString &path, bool favourite)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QSet<QString> paths = libraryFavourites();
    if (favourite)
        paths.insert(absolute);
    else
        paths.remove(absolute);
    // Sorting makes the same set always write the same keys in the same order.
    QStringList sorted(paths.begin(), paths.end());
    std::sort(sorted.begin(), sorted.end());
    try {
        const auto settings = openSettings();
        // Clearing first drops keys of a longer old list; going from three favourites to two
        // leaves no stale Favorit2.
        settings->model().clearSection(kSection);
        int i = 0;
        for (const QString &p : sorted) {
            const QByteArray stored = encodeFileName(p);
            // i grows only when a value is written, so a skipped path leaves no gap in the key
            // numbers.
            if (readsBackAsIniValue(stored) && settings->WriteString(kSection, keyOf(i), stored))
                ++i;
        }
        settings->UpdateFile();
    } catch (const FileError &) {
    }
}

void chooseCharacterFolder(const QString &folder)
{
    // The key holds the folder of a chosen file: any name inside the folder stands for it.
    rememberCharacterFolder(QDir(folder).filePath(QStringLiteral("Charakter.fcd")));
}

} // namespace bvt
