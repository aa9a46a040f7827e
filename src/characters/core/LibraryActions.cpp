/*
 * Carries out the library window's actions on character files: copy, rename after the character's
 * name, move to another folder, create a subfolder and move to the trash. Each action returns a
 * LibraryActionResult built by failed or done: on success, the path that now holds the file or
 * folder; on failure, a German message with native separators and no path. Each action checks for
 * an existing target before it changes anything on disk.
 */
#include "characters/core/LibraryActions.h"

#include "characters/core/CharacterFile.h"
#include "characters/core/CharacterFolder.h"
#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace bvt {

namespace {

LibraryActionResult failed(const QString &text) { return {false, {}, text}; }
LibraryActionResult done(const QString &path) { return {true, path, {}}; }

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

QString existsText(const QString &path) { return QString::fromUtf8("Die Datei „%1“ gibt es schon.").arg(shown(path)); }

} // namespace

// Tries " (Kopie)", then " (Kopie 2)", " (Kopie 3)" and so on beside the original, and returns the
// first name that does not exist. For example, with "Thorgrim (Kopie).fcd" present, the result is
// "Thorgrim (Kopie 2).fcd". The extension is always .fcd, and the stem is everything before the
// last dot.
QString freeCopyPath(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    const QString stem = info.completeBaseName();
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QStringLiteral(" (Kopie)") : QStringLiteral(" (Kopie %1)").arg(n);
        const QString candidate = folder.filePath(stem + suffix + QStringLiteral(".fcd"));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

LibraryActionResult duplicateCharacterFile(const QString &path)
{
    // The name is picked before the copy starts; if another file takes it in the meantime, the
    // copy fails and the message carries QFile's error text.
    const QString copy = freeCopyPath(path);
    QFile source(path);
    // QFile::copy never replaces a file.
    if (!source.copy(copy))
        return failed(QString::fromUtf8("„%1“ konnte nicht kopiert werden: %2").arg(shown(path), source.errorString()));
    return done(copy);
}

LibraryActionResult renameCharacter(const QString &path, const QString &newName)
{
    // The file name comes from the trimmed new name. An empty result refuses the rename before any
    // file is read or touched.
    const QString fileName = proposedCharacterFileName(newName.trimmed());
    if (fileName.isEmpty())
        return failed(QString::fromUtf8("Der Name „%1“ ergibt keinen Dateinamen.").arg(newName));
    const QString target = QFileInfo(path).dir().filePath(fileName + QStringLiteral(".fcd"));
    // Renaming to the file name the file already has is allowed: only the character name inside is
    // rewritten, and no move happens. Absolute paths are compared exactly, letter case included.
    const bool sameFile = QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath();
    if (!sameFile && QFileInfo::exists(target))
        return failed(existsText(target));
    try {
        CharacterReadResult read = readCharacterFile(path);
        // A file the reader refuses is left unchanged, and the reader's own message is returned.
        if (read.refused())
            return failed(refusedCharacterMessage(read, path));
        read.data.name = toAnsi(newName.trimmed());
        // The storage check runs before writing, so a name the file cannot hold refuses the rename
        // and leaves the file untouched.
        const QString problem = characterStorageProblem(read.data);
        if (!problem.isEmpty())
            return failed(problem);
        // The name first: a file that cannot be written keeps both its name and its file name.
        writeCharacterFile(path, read.data);
        // If the file rename fails after the write, the file keeps its old file name but already
        // holds the new character name, and the result is a failure.
        if (!sameFile && !QFile::rename(path, target))
            return failed(QString::fromUtf8("„%1“ konnte nicht umbenannt werden.").arg(shown(path)));
    } catch (const std::exception &e) {
        // Exceptions from reading or writing become a failure carrying errorText's message.
        return failed(errorText(e));
    }
    return done(target);
}

LibraryActionResult moveCharacterFile(const QString &path, const QString &folder)
{
    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    // Moving a file into the folder it already lies in succeeds without changing anything.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return done(target);
    if (QFileInfo::exists(target))
        return failed(existsText(target));
    if (!QFile::rename(path, target))
        return failed(
            QString::fromUtf8("„%1“ konnte nicht nach „%2“ verschoben werden.").arg(shown(path), shown(folder)));
    return done(target);
}

LibraryActionResult createLibraryFolder(const QString &parent, const QString &name)
{
    const QString trimmed = name.trimmed();
    // Refuses an empty name, "." and "..", and any name with either kind of separator, so the new
    // folder always sits directly in parent. Blanks at the ends are trimmed first, so " Mönche "
    // creates "Mönche".
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")
        || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
        return failed(QString::fromUtf8("„%1“ ist kein Ordnername.").arg(name));
    const QString target = QDir(parent).filePath(trimmed);
    if (QFileInfo::exists(target))
        return failed(QString::fromUtf8("Den Ordner „%1“ gibt es schon.").arg(shown(target)));
    if (!QDir(parent).mkdir(trimmed))
        return failed(QString::fromUtf8("Der Ordner „%1“ konnte nicht angelegt werden.").arg(shown(target)));
    return done(target);
}

LibraryActionResult trashCharacterFile(const QString &path)
{
    const QString original = QFileInfo(path).absoluteFilePath();
    const QString refused = QString::fromUtf8("„%1“ konnte nicht in den Papierkorb gelegt werden").arg(shown(original));
    // The home trash lies in the per-user data folder; Qt 6.4 does not create that folder and then
    // "trashes" into ./files below the working folder, so it is made first and the result checked.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(original);
    // After a successful move, moveToTrash sets the QFile's file name to the file's new place,
    // which the check below reads.
    if (!file.moveToTrash())
        return failed(QStringLiteral("%1: %2").arg(refused, file.errorString()));
    const QFileInfo trashed(file.fileName());
    const QString where = trashed.absoluteFilePath();
    const bool inATrash = where.contains(QLatin1String("/.Trash")) || where.contains(QLatin1String("/Trash/"));
    // The result counts as trashed only when its path is absolute and contains "/.Trash" or
    // "/Trash/". Otherwise the file is renamed back to its original path and the action fails.
    if (trashed.isRelative() || !inATrash) {
        QFile::rename(trashed.absoluteFilePath(), original);
        return failed(refused + QLatin1Char('.'));
    }
    // On success, the result path is the file's place in the trash, not its original path.
    return done(trashed.absoluteFilePath());
}

} // namespace bvt
