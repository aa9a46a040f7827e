#pragma once
// The small rules of the character windows: which classes a class box offers, the class check
// after the user changed a class box, the name check before saving or creating, the new-character
// dialog's validation and the save-as collision with another editor's file.
#include "app/core/WindowTracking.h"
#include "data/Catalogue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace bvt {

// The class list entry that is offered only as second class.
inline constexpr QByteArrayView kNoClass = "Keine";
// The fixed first entry of the new-character dialog's second class box.
inline constexpr QByteArrayView kStandardEntry = "standard";

// Language keys of the placeholders and messages.
inline constexpr QByteArrayView kNamePlaceholderKey = "CharakterName";
inline constexpr QByteArrayView kClass1PlaceholderKey = "CharakterClass1";
inline constexpr QByteArrayView kClass2PlaceholderKey = "CharakterClass2";
inline constexpr QByteArrayView kChooseNameKey = "ErrorChooseName";
inline constexpr QByteArrayView kChooseClassKey = "ErrorChooseClass";
inline constexpr QByteArrayView kFileInUseKey = "ErrorFileInUse";

// The entries of the first class box: ClassList without "Keine"; of the second: all of ClassList.
QList<QByteArray> firstClassEntries(const Catalogue &cat = catalogue());
QList<QByteArray> secondClassEntries(const Catalogue &cat = catalogue());

// The text a class box keeps after the user changed it: the text itself when it names a class of
// ClassList (letter case ignored), else the placeholder.
QByteArray checkedClassText(const QByteArray &text, const QByteArray &placeholder, const Catalogue &cat = catalogue());

// True when a name box is empty or shows its placeholder (the text of "CharakterName").
bool nameMissing(const QByteArray &name);

// The language key of the new-character dialog's complaint, or empty when the character may be
// created: a missing name first, then a class box at its placeholder.
QByteArray newCharacterError(const QByteArray &name, const QByteArray &class1, const QByteArray &class2);

// True when save-as onto path would write a file that another editor has open: path's file is
// listed in the open files and is not the editor's own file (filePath).
bool fileInUseByOther(const QString &path, const QString &filePath, const WindowTracking &tracking);

} // namespace bvt
