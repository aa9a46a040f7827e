/*
 * Launches the updater at the path programPath gives for updaterFileName, and shows an error
 * dialog when the desktop cannot start it.
 */
#include "startup/gui/Restart.h"

#include "network/core/ServicePaths.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "data/Folders.h"
#include "startup/core/StartupSequence.h"

namespace bvt {

void startUpdater()
{
    if (!Desktop::startProgram(programPath(updaterFileName())))
        Dialogs::error(updaterNotStartedText());
}

} // namespace bvt
