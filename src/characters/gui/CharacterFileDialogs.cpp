/*
 * Shows the file dialogs for character files, using one filter and one extension. Opening records
 * the chosen folder at once; saving leaves that to the caller.
 */
#include "characters/gui/CharacterFileDialogs.h"

#include "characters/core/CharacterFolder.h"
#include "platform/gui/FileDialogs.h"

namespace bvt {

namespace {

const QString kCharacterFilter = QStringLiteral("Charakter (*.fcd)|*.fcd");
const QString kCharacterSuffix = QStringLiteral("fcd");

} // namespace

QString chooseCharacterToOpen(QWidget *parent)
{
    const QString chosen = FileDialogs::openFile(parent, kCharacterFilter, kCharacterSuffix, characterFolder());
    rememberCharacterFolder(chosen);
    return chosen;
}

QString chooseCharacterToSave(QWidget *parent, const QString &proposedName, const QString &startFolder)
{
    // An empty start folder falls back to the remembered character folder.
    return FileDialogs::saveFile(parent, kCharacterFilter, kCharacterSuffix, proposedName,
                                 startFolder.isEmpty() ? characterFolder() : startFolder);
}

} // namespace bvt
