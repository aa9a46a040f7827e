/*
 * Builds the class box entries from the catalogue's class list and runs the character windows'
 * checks against language texts and open-file tracking. Both entry lists come from one helper that
 * drops "Keine" only for the first box. The new-character check tests the name before the classes,
 * so an empty name is reported even when a class is also unchosen.
 */
#include "characters/core/CharacterChecks.h"

#include "platform/core/FileIdentity.h"
#include "presentation/core/Language.h"

namespace bvt {

namespace {

QList<QByteArray> classEntries(const Catalogue &cat, bool withNoClass)
{
    const TextList &classes = cat.classList();
    QList<QByteArray> entries;
    entries.reserve(classes.size());
    for (int i = 0; i < classes.size(); ++i)
        if (withNoClass || classes.at(i) != kNoClass)
            entries.append(classes.at(i).toByteArray());
    return entries;
}

} // namespace

QList<QByteArray> firstClassEntries(const Catalogue &cat) { return classEntries(cat, false); }

QList<QByteArray> secondClassEntries(const Catalogue &cat) { return classEntries(cat, true); }

QByteArray checkedClassText(const QByteArray &text, const QByteArray &placeholder, const Catalogue &cat)
{
    // The lookup ignores letter case, but the text is returned as typed, not in the list's
    // spelling.
    return cat.classList().indexOfIgnoreCase(text) >= 0 ? text : placeholder;
}

bool nameMissing(const QByteArray &name) { return name.isEmpty() || name == GetText(kNamePlaceholderKey); }

QByteArray newCharacterError(const QByteArray &name, const QByteArray &class1, const QByteArray &class2)
{
    if (nameMissing(name))
        return kChooseNameKey.toByteArray();
    if (class1 == GetText(kClass1PlaceholderKey) || class2 == GetText(kClass2PlaceholderKey))
        return kChooseClassKey.toByteArray();
    return {};
}

bool fileInUseByOther(const QString &path, const QString &filePath, const WindowTracking &tracking)
{
    // Both conditions are needed: save-as onto the editor's own open file is allowed, because its
    // identity equals that of filePath.
    return tracking.isFileOpen(path) && fileIdentity(path) != fileIdentity(filePath);
}

} // namespace bvt
