#pragma once
// The files the main window reads and writes: the update notice and the settings it starts
// with, the design choices, the design switch and its temporary files.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace bvt {

struct MainStartSettings {
    QByteArray updateInfo;        // res/info.txt, Info/UpdateInfo
    QByteArray viewed = "none";   // bvt.ini, Web/Viewed
    QByteArray show = "true";     // bvt.ini, Web/Show
    QByteArray skin = "standard"; // bvt.ini, Settings/Skin
};

// Reads res/info.txt (data file) and bvt.ini (plain), with the defaults above.
MainStartSettings readMainStartSettings();

// The update information page opens once per new notice: online, a notice that is not empty
// and differs from the one viewed, and Show exactly "true" (all comparisons exact).
bool shouldOpenInfoPage(bool offline, const MainStartSettings &settings);

// Stores the notice as Web/Viewed in bvt.ini and saves the file.
void markInfoPageViewed(QByteArrayView updateInfo);

// The entries of gfx/custom/ in lower case, in the order the file system gives them;
// hidden and system entries left out. Empty when the folder is missing.
QStringList customSkinNames();

// Stores the design name in lower case as Settings/Skin in bvt.ini and saves the file.
void storeSkinName(const QString &name);

// Deletes tmp/BVT.dat, tmp/update.dat and tmp/info.txt where present.
void deleteMainTempFiles();

} // namespace bvt
