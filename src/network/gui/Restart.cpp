/*
 * Starts update.exe from the program folder through the desktop layer; when that start fails, a
 * fixed error box asks the user to restart the program by hand.
 */
#include "network/gui/Restart.h"

#include "data/Folders.h"
#include "network/core/ServicePaths.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"

namespace bvt {

namespace {

QString updaterNotStartedText()
{
    return QString::fromUtf8("Das Programm update.exe konnte nicht gestartet werden.\n"
                             "Bitte starten Sie das Programm selbst neu.");
}

} // namespace

void startUpdater()
{
    if (!Desktop::startProgram(programPath(updaterFileName())))
        Dialogs::error(updaterNotStartedText());
}

} // namespace bvt
