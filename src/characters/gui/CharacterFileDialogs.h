#pragma once
// The open and save dialogs for character files (filter "Charakter (*.fcd)|*.fcd", extension
// fcd). Both start in the folder last used for a character (CharacterFolder.h).
#include <QString>

class QWidget;

namespace bvt {

// The chosen file, or the empty text when the user cancelled; its folder is remembered.
QString chooseCharacterToOpen(QWidget *parent);
// proposedName: the file name the dialog offers at first (a bare name, see
// proposedCharacterFileName), in startFolder (the last character folder when empty). The dialog
// does not ask before overwriting a file: the caller asks, since it decides the extension. The
// caller remembers the folder once the character is saved there.
QString chooseCharacterToSave(QWidget *parent, const QString &proposedName, const QString &startFolder = {});

} // namespace bvt
