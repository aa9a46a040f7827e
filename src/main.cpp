// Program entry of BVT.exe: one instance per user session. A second start hands its first
// argument to the running instance and ends without touching anything; the first instance runs
// the start-up in its start window and then the program until the main window closes.
#include "platform/core/Environment.h"
#include "platform/core/FileName.h"
#include "platform/gui/Application.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "startup/core/SingleInstance.h"
#include "startup/core/StartupSequence.h"
#include "startup/gui/mStart.h"

#include <QGuiApplication>
#include <QIcon>
#include <QObject>
#include <QTimer>

int main(int argc, char **argv)
{
    // Through XWayland where both displays are there: see preferredPlatform. The choice is not
    // passed on to the programs the user opens from here.
    const bool xwayland = bvt::preferXWayland();
    bvt::Application app(argc, argv);
    if (xwayland)
        qunsetenv("QT_QPA_PLATFORM");
    bvt::SingleInstance instance;
    // Without a private folder nothing could keep a second instance out, and two instances would
    // write over each other's files: the program does not start.
    if (instance.folder().isEmpty()) {
        bvt::Dialogs::error(bvt::noInstanceFolderText());
        return 1;
    }
    // File names are bytes: a name that is not UTF-8 must still name its file.
    const QStringList arguments = bvt::argumentsAsFileNames(argc, argv);
    if (bvt::handOffIfRunning(instance, arguments)) {
        // A lock that cannot be made would leave the user without a word and without a program.
        if (const QString problem = instance.lockProblemText(); !problem.isEmpty()) {
            bvt::Dialogs::error(problem);
            return 1;
        }
        return 0;
    }

    // The program ends when its main window closes (or when the start-up ends it), not when
    // its last visible window goes away: the start window hides itself while starting.
    app.setQuitOnLastWindowClosed(false);
    // The desktop entry an installation puts in place: desktops take the program's name and icon from it.
    QGuiApplication::setDesktopFileName(QStringLiteral("brevant"));
    bvt::Desktop::setProgramTitle(QStringLiteral("Brevant"));
    bvt::TStart start(arguments.mid(1));
    QObject::connect(&instance, &bvt::SingleInstance::handOff, &start, &bvt::TStart::ApplicationEventsMessage);
    // Hand-offs that came while starting were kept; they are handled now that the main window exists.
    if (start.started())
        instance.setReady(true);
    // The icon for the windows themselves, looked up in the icon theme once the program is up:
    // the lookup is not worth delaying the first window for.
    QTimer::singleShot(0, [] { QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brevant"))); });
    return app.exec();
}
