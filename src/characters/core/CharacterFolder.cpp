#include "characters/core/CharacterFolder.h"

#include "platform/core/FileError.h"
#include "platform/core/FileName.h"
#include "data/Folders.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bvt {

namespace {

constexpr char kSection[] = "Settings";
constexpr char kKey[] = "CharacterFolder";

QByteArray storedFolder()
{
    try {
        return openSettings()->ReadString(kSection, kKey, "");
    } catch (const FileError &) {
        return {};
    }
}

} // namespace

QString characterFolder()
{
    const QByteArray stored = storedFolder();
    const QString folder = decodeFileName(stored);
    if (!stored.isEmpty() && fileStatus(folder).isDir)
        return folder;
    return QDir::homePath();
}

void rememberCharacterFolder(const QString &chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    // File names are bytes on this system; they are stored as such, so any folder round-trips.
    const QByteArray folder = encodeFileName(QFileInfo(chosenFile).absolutePath());
    if (folder.isEmpty() || !readsBackAsIniValue(folder))
        return;
    // Only a convenience: the file the user chose is opened or saved all the same.
    try {
        auto settings = openSettings();
        if (settings->ReadString(kSection, kKey, "") == folder)
            return;
        settings->WriteString(kSection, kKey, folder);
        settings->UpdateFile();
    } catch (const FileError &) {
    }
}

QString proposedCharacterFileName(const QString &characterName)
{
    // Far below the 255 bytes of a file name, with room for ".fcd" and multi-byte characters.
    constexpr qsizetype kMaxCharacters = 100;
    QString name;
    for (const QChar c : characterName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            name += QLatin1Char('-');
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            name += c;
    }
    qsizetype start = 0;
    while (start < name.size()
           && (name[start] == QLatin1Char('.') || name[start] == QLatin1Char('~') || name[start].isSpace()))
        ++start;
    return name.mid(start, kMaxCharacters).trimmed();
}

} // namespace bvt
