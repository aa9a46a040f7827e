/*
 * Reads and writes the files the main window needs at start: the update notice, the web and design
 * settings in bvt.ini, the custom design names, and the temporary files removed at the end.
 */
#include "mainwindow/core/MainStart.h"
#include "data/DataFileNames.h"

#include "platform/core/TextCodec.h"
#include "data/Folders.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFile>

namespace bvt {

MainStartSettings readMainStartSettings()
{
    MainStartSettings s;
    // The notice comes from the data file through OpenDataIni, the rest from bvt.ini; missing keys
    // give the defaults passed here.
    s.updateInfo = OpenDataIni(programPath(files::InstalledVersions))->ReadString("Info", "UpdateInfo", "");
    const auto settings = openSettings();
    s.viewed = settings->ReadString("Web", "Viewed", "none");
    s.show = settings->ReadString("Web", "Show", "true");
    s.skin = settings->ReadString("Settings", "Skin", "standard");
    return s;
}

bool shouldOpenInfoPage(bool offline, const MainStartSettings &settings)
{
    // Comparisons are exact bytes: "True" or "TRUE" in Show counts as off.
    return !offline && !settings.updateInfo.isEmpty() && settings.updateInfo != settings.viewed
           && settings.show == "true";
}

void markInfoPageViewed(QByteArrayView updateInfo)
{
    const auto settings = openSettings();
    settings->WriteString("Web", "Viewed", updateInfo);
    settings->UpdateFile();
}

QStringList customSkinNames()
{
    const QDir folder(programPath(files::CustomDesignFolder));
    QStringList names;
    // Names are lowered one by one, so two entries differing only in case appear twice.
    for (const QString &entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted))
        names << entry.toLower();
    return names;
}

void storeSkinName(const QString &name)
{
    const auto settings = openSettings();
    // Lower-cased before conversion to Windows-1252, so "Dark" is stored as "dark".
    settings->WriteString("Settings", "Skin", toAnsi(name.toLower()));
    settings->UpdateFile();
}

void deleteMainTempFiles()
{
    for (QLatin1String name : {files::OldProgramData, files::OldUpdaterData, files::OfferedVersions}) {
        const QString path = programPath(name);
        // Each file is checked and removed on its own; a failed removal is not reported.
        if (QFile::exists(path))
            QFile::remove(path);
    }
}

} // namespace bvt
