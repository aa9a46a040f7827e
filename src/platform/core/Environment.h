#pragma once
// What the system asks of the operating system: its own folder, environment variables,
// the login name and a serial of the file system. Tests can put other folders in place.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace bvt {

// The folder of the running executable, with a trailing "/".
QString applicationFolder();
// Empty text restores the real folder.
void setApplicationFolderOverride(const QString &folder);

std::optional<QString> environmentVariable(const char *name);

// The platform the program asks Qt for: "xcb" when both a Wayland and an X display are there and
// the user named none (QT_QPA_PLATFORM unset or empty), else empty (Qt's own choice). Under
// Wayland a window cannot place itself, and the program places its windows beside the main window
// and snaps them with its magnet; through XWayland it can.
QByteArray preferredPlatform(const std::optional<QString> &waylandDisplay, const std::optional<QString> &display,
                             const std::optional<QString> &platform);
// Sets QT_QPA_PLATFORM to the preferred platform before the application object exists; true when it did.
bool preferXWayland();

// The login name of the user; throws SystemError with the system's text when it cannot be had.
QByteArray currentUserName();
// A 32-bit serial of the file system that holds the path; throws SystemError when it cannot be had.
uint32_t volumeSerial(const QString &path);

} // namespace bvt
