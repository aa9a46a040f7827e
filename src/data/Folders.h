#pragma once
// Where the system keeps its files, the per-user settings file and the machine identifier.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace bvt {

class TMemIniFile;

// The program folder with a trailing "/"; every data path is relative to it.
QString programFolder();
// programFolder() + relative path.
QString programPath(const QString &relative);

// The per-user folder with a trailing separator: APPDATA when set, else the program folder.
QString GetAppDataPath();
// GetAppDataPath() + "felsgrund/BVT/bvt.ini".
QString settingsFilePath();
// bvt.ini is refused above this size before it is read (it holds a few short lines).
inline constexpr qint64 kMaxSettingsFileBytes = qint64(4) * 1024 * 1024;
// bvt.ini as a plain INI file (a missing file reads as empty). Caller owns. Throws FileError when
// it cannot be read or is larger than kMaxSettingsFileBytes.
std::unique_ptr<TMemIniFile> openSettings();

// The two service addresses: build settings, overridable by the environment variables of the same names.
QString GetToolsUrl();
QString GetSkillDbUrl();

// The identifier sent with the version check: a pure function of the user name and the volume serial.
QByteArray machineIdFrom(const QByteArray &userName, uint32_t serial);
// Asks the system for name and serial; throws SystemError when it cannot.
QByteArray GetMachineId();

// Folders that start-up creates below the program folder, and the two below the per-user folder.
void createProgramFolders();

} // namespace bvt
