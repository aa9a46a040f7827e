#pragma once
// The decisions of the start-up that need no window: the start options, the connection wait,
// the installed and offered versions, the design files the recovery fetches, the windows that
// open at the end, and the fixed messages that must work without a language file.
#include "network/core/ServicePaths.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace bvt {

class TMemIniFile;
struct RunState;

struct StartOptions {
    bool rawMode = false;
    bool offline = false;
};

// Only this many arguments are looked at for options.
inline constexpr int OptionArguments = 9;

// arguments: the command line without the program name. "-raw" and "-offline" count only when
// written exactly so, and only among the first OptionArguments arguments.
StartOptions parseStartOptions(const QStringList &arguments);

// The connection wait: at most this many further questions, one pause before each.
inline constexpr int ConnectionRetries = 11;
inline constexpr int ConnectionRetryMs = 500;

// Asks online(); while it says no, up to ConnectionRetries times: pause(), then ask again.
// True as soon as it says yes.
bool awaitConnection(const std::function<bool()> &online, const std::function<void()> &pause);

// The installed versions of res/info.txt (Info: FullVersion, ImagVersion, CustomSkins) into the run state.
void readInstalledVersions(const TMemIniFile &info, RunState &state);

// Whether the versions offered in the service's answer (tmp/info.txt) ask for an update: a greater
// FullVersion or ImagVersion (signed 32-bit), or a CustomSkins that differs in any byte.
bool offeredVersionNeedsUpdate(const TMemIniFile &offered, const RunState &installed);

// The recovery's downloads for one section of the design list ("Design" or "Font"): each entry
// whose file is missing in gfx/design/, in list order. Names that would leave the folder are left out.
QList<ServiceFile> missingDesignFiles(const TMemIniFile &graphics, QByteArrayView section);

// The recovery's downloads for the pictures the picture map names that the standard design lacks;
// names that would leave the folder are left out.
QList<ServiceFile> missingMapPictureFiles(const TMemIniFile &map);

// The windows that open with the main window at the end of start-up.
struct StartWindows {
    bool alert = false;      // flash the program's task-bar entry once
    bool updater = false;    // the updater window
    QString characterFile;   // a character editor for this file (empty: none)
    QString sharedCharacter; // a new unsaved editor for this share address or code (empty: none)
};

// ready: the catalogue is complete and nothing needs an update. A first argument that names an
// existing file is opened as a character file when ready, and one that is a share address or code
// ("brevant:BVT1:…", a share link, "BVT1:…") as a new character; when not ready the updater opens instead.
StartWindows chooseStartWindows(const QStringList &arguments, bool listsLoaded, bool needsUpdate);

// The fixed messages of the start-up.
QString recoveryOfferText();
QString cannotRunText();
QString noConnectionText();
QString noAnswerText();
// The service answered, but its version answer or lists failed their checks; the files present stay.
QString unusableAnswerText();
// The recovery could not fetch these files (paths in the program folder); the user may try again.
QString recoveryFailedText(const QStringList &files);
// No private folder for the single-instance lock exists or can be made.
QString noInstanceFolderText();
// A custom design lacks pictures of the picture map; the standard design is used for this run.
QString incompleteDesignText(const QByteArray &design, const QList<QByteArray> &missing);

} // namespace bvt
