/*
 * Builds the start-up decisions and messages that need no window. StartupRun calls
 * parseStartOptions first, then awaitConnection with its own pause, then readInstalledVersions,
 * whose RunState fields offeredVersionNeedsUpdate later compares with the service's answer.
 * missingDesignFiles and missingMapPictureFiles list what the recovery downloads; the design and
 * language check also uses missingDesignFiles, so check and recovery skip the same entries. Every
 * message is built from fixed German literals rather than the language file, because some appear
 * when no language could be loaded.
 */
#include "startup/core/StartupSequence.h"
#include "data/DataFileNames.h"

#include "characters/core/ShareLink.h"
#include "network/core/UpdatePlan.h"
#include "platform/core/FileName.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "data/ProgramFiles.h"

#include <algorithm>
#include <cstdint>

namespace bvt {

namespace {

QString reinstallHint()
{
    // "setup.exe" is joined to GetToolsUrl() without a separator; the hint closes the recovery
    // offer, the cannot-run text and the recovery failure text.
    return QStringLiteral("Sie können unter \"") + GetToolsUrl()
           + QStringLiteral("setup.exe\" das Programm erneut herunterladen und installieren!");
}

} // namespace

StartOptions parseStartOptions(const QStringList &arguments)
{
    StartOptions options;
    // mid() with a count beyond the list yields the whole list, so fewer than nine arguments are
    // all checked; a "-offline" in tenth place is ignored, and a repeated option only sets the
    // flag again.
    for (const QString &argument : arguments.mid(0, OptionArguments)) {
        if (argument == QLatin1String("-raw"))
            options.rawMode = true;
        else if (argument == QLatin1String("-offline"))
            options.offline = true;
    }
    return options;
}

bool awaitConnection(const std::function<bool()> &online, const std::function<void()> &pause)
{
    if (online())
        return true;
    // online() is asked at most 1 + 11 = 12 times with 11 pauses between; with StartupRun's 500 ms
    // pause that is about 5.5 s before it gives up.
    for (int attempt = 0; attempt < ConnectionRetries; ++attempt) {
        pause();
        if (online())
            return true;
    }
    return false;
}

void readInstalledVersions(const TMemIniFile &info, RunState &state)
{
    // Missing keys read as 0 and "standard", the same defaults offeredVersionNeedsUpdate uses, so
    // a key absent from both files compares equal.
    state.FullVersion = info.ReadInteger("Info", "FullVersion", 0);
    state.ImagVersion = info.ReadInteger("Info", "ImagVersion", 0);
    state.CustomSkins = info.ReadString("Info", "CustomSkins", "standard");
}

bool offeredVersionNeedsUpdate(const TMemIniFile &offered, const RunState &installed)
{
    const int32_t fullVersion = offered.ReadInteger("Info", "FullVersion", 0);
    const int32_t imagVersion = offered.ReadInteger("Info", "ImagVersion", 0);
    const QByteArray customSkins = offered.ReadString("Info", "CustomSkins", "standard");
    // Only a greater offered number counts: installed FullVersion 5 against offered 4 with an
    // equal ImagVersion and skins gives false, while any difference in CustomSkins gives true.
    return fullVersion > installed.FullVersion || imagVersion > installed.ImagVersion
           || customSkins != installed.CustomSkins;
}

QList<ServiceFile> missingDesignFiles(const TMemIniFile &graphics, QByteArrayView section)
{
    // Only the entries present are walked: a missing one reads empty and names no file, and a
    // count or an entry number far beyond the entries (up to two billion) must cost nothing.
    QList<ServiceFile> files;
    for (const ListEntry &entry : designListWalk(graphics, section).entries) {
        const QByteArray &name = entry.name;
        // Skipped names are neither fetched nor reported as missing, so such an entry can never
        // end a start or a recovery round.
        if (!isSafeRelativePath(name))
            continue;
        const QString target = QString(files::StandardDesignFolder) + fromAnsi(name);
        // The target is relative to the program folder; an entry whose file exists is not fetched
        // again.
        if (!fileExists(programPath(target)))
            files.append({designFilePath(name), target});
    }
    return files;
}

QList<ServiceFile> missingMapPictureFiles(const TMemIniFile &map)
{
    QList<ServiceFile> files;
    // missingMapPictures already compares against the standard design, so only the path filter is
    // applied here.
    for (const QByteArray &name : missingMapPictures(map, standardDesignPath()))
        if (isSafeRelativePath(name))
            files.append({designFilePath(name), QString(files::StandardDesignFolder) + fromAnsi(name)});
    return files;
}

StartWindows chooseStartWindows(const QStringList &arguments, bool listsLoaded, bool needsUpdate)
{
    StartWindows windows;
    // When not ready the first argument is never looked at: the updater opens and the task-bar
    // entry flashes instead.
    const bool ready = listsLoaded && !needsUpdate;
    if (!ready) {
        windows.alert = true;
        windows.updater = true;
        return windows;
    }
    // Asked by the name's bytes: a name that is not UTF-8 is no file to Qt's file classes.
    if (!arguments.isEmpty()) {
        // The file test comes first, so an existing file whose name also reads as share text opens
        // as a file, and a folder falls through to the share text test.
        const FileStatus file = fileStatus(arguments.first());
        if (file.exists && !file.isDir)
            windows.characterFile = arguments.first();
        else if (isSharedCharacterText(arguments.first()))
            windows.sharedCharacter = arguments.first();
    }
    return windows;
}

QString recoveryOfferText()
{
    return QStringLiteral("Es konnte kein Design/keine Sprache geladen werden.\n")
           + QString::fromUtf8("Das Programm lädt nun die Dateien herunter und startet sich dann neu.\n")
           + reinstallHint();
}

QString cannotRunText()
{
    return QStringLiteral("Es konnte kein Design/keine Sprache geladen werden.\n")
           + QString::fromUtf8("Das Programm ist somit nicht lauffähig und wird beendet.\n") + reinstallHint();
}

QString noConnectionText()
{
    return QString::fromUtf8("Es konnte keine Internetverbindung gefunden werden.\n"
                             "Das Programm wird im Offline-Modus betrieben.\n"
                             "Der Offline-Modus kann auch über den Startparameter -offline gestartet werden.");
}

namespace {

// At most this many names in a box; the rest are counted.
constexpr qsizetype kNamesShown = 8;

QString nameList(const QStringList &names)
{
    QStringList shown = names.mid(0, kNamesShown);
    // With 11 names the box lists 8, then "... und 3 weitere"; each line is indented by two
    // spaces.
    if (names.size() > kNamesShown)
        shown << QStringLiteral("... und %1 weitere").arg(names.size() - kNamesShown);
    return QStringLiteral("  ") + shown.join(QStringLiteral("\n  "));
}

} // namespace

QString recoveryFailedText(const QStringList &files)
{
    return QString::fromUtf8("Folgende Dateien konnten nicht vom felsgrund Server geladen werden:\n") + nameList(files)
           + QString::fromUtf8("\nOhne sie ist das Programm nicht lauffähig.\n"
                               "Mit \"Wiederholen\" lädt es sie erneut, mit \"Beenden\" wird es beendet.\n")
           + reinstallHint();
}

QString noInstanceFolderText()
{
    return QString::fromUtf8("Es gibt keinen privaten Ordner, in dem das Programm erkennen kann, ob es schon läuft "
                             "(weder den Laufzeitordner der Sitzung noch einen im temporären Ordner oder unter ")
           + GetAppDataPath() + QString::fromUtf8("felsgrund/BVT).\nDas Programm wird beendet.");
}

QString incompleteDesignText(const QByteArray &design, const QList<QByteArray> &missing)
{
    QStringList names;
    for (const QByteArray &picture : missing)
        names << fromAnsi(picture);
    return QStringLiteral("Dem Design \"") + fromAnsi(design) + QString::fromUtf8("\" fehlen Bilder:\n")
           + nameList(names) + QString::fromUtf8("\nDas Programm verwendet für diesen Lauf das Standard-Design.");
}

QString noAnswerText()
{
    return QStringLiteral("Es konnte keine Verbindung zum felsgrund Server hergestellt werden.\n"
                          "Das Programm wird somit im Offline Modus betrieben.");
}

QString unusableAnswerText()
{
    return QString::fromUtf8("Die Antwort des felsgrund Servers war nicht verwendbar.\n"
                             "Das Programm arbeitet mit den vorhandenen Dateien weiter.");
}

} // namespace bvt
