/*
 * Carries out desktop requests through Qt. In recording mode carryOut appends the action and its
 * argument to one process-wide list, and the request does nothing else. Every request except the
 * title passes through carryOut. openWebAddress checks the address first, so a refused address is
 * neither recorded nor opened. The title is one static text: setProgramTitle replaces it, and
 * taskBarTitle and programTitle read it.
 */
#include "platform/gui/Desktop.h"

#include "platform/gui/Seams.h"
#include "platform/gui/SkinnedWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace bvt {

namespace {

QList<Desktop::Record> &recorded()
{
    static QList<Desktop::Record> records;
    return records;
}

const QString kProgramName = QStringLiteral("Brevant");

QString &heldTitle()
{
    // Starts as the plain program name, which taskBarTitle takes as nothing to add.
    static QString title = kProgramName;
    return title;
}

// Records the request in recording mode; true when it is to be carried out.
bool carryOut(Desktop::Action action, const QString &argument = {})
{
    if (!seams::recording())
        return true;
    recorded().append({action, argument});
    return false;
}

QList<QWidget *> programWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Only visible top-level windows count; popups, tooltips and splash screens are neither
        // raised nor minimized with the program.
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
            windows << w;
    }
    return windows;
}

} // namespace

bool Desktop::isWebAddress(const QString &address)
{
    // StrictMode refuses malformed text instead of repairing it. An address without a host, such
    // as "http:foo", fails the host check; any other scheme, such as "file", fails the scheme
    // check.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool Desktop::openWebAddress(const QString &address)
{
    if (!isWebAddress(address))
        return false;
    // Recording mode: the address is recorded and reported as opened.
    if (!carryOut(Action::OpenWebAddress, address))
        return true;
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

bool Desktop::startProgram(const QString &path)
{
    if (!carryOut(Action::StartProgram, path))
        return true;
    const QFileInfo program(path);
    // Started detached, with the program's own folder as its working folder.
    return QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath());
}

void Desktop::alert(QWidget *window)
{
    // The window's object name is recorded (empty for no window); the flash lasts 1000 ms.
    if (carryOut(Action::Alert, window ? window->objectName() : QString()))
        QApplication::alert(window, 1000);
}

void Desktop::bringProgramToFront()
{
    if (!carryOut(Action::BringToFront))
        return;
    QWidget *active = QApplication::activeWindow();
    const QList<QWidget *> windows = programWindows();
    for (QWidget *w : windows) {
        if (w->isMinimized())
            w->showNormal();
        w->raise();
    }
    // When none of the program's windows is active, the last one in topLevelWidgets' order is
    // activated.
    if (!active && !windows.isEmpty())
        active = windows.constLast();
    if (active) {
        active->raise();
        active->activateWindow();
    }
}

void Desktop::minimizeProgram()
{
    if (!carryOut(Action::Minimize))
        return;
    for (QWidget *w : programWindows())
        w->showMinimized();
}

void Desktop::endProgram()
{
    if (!carryOut(Action::EndProgram))
        return;
    QCoreApplication::exit(0);
    // Before the event loop runs, exit() has nothing to end: the loop ends as soon as it starts.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void Desktop::setProgramTitle(const QString &title)
{
    // The title is stored before any skinned window is asked to show it again.
    heldTitle() = title;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<SkinnedWindow *>(w))
            window->showProgramTitle();
}

QString Desktop::taskBarTitle(const QString &caption)
{
    // E.g. title "Kasse": caption "Liste" becomes "Liste — Kasse", while a caption already ending
    // in "Kasse" stays as it is.
    const QString &title = heldTitle();
    // Every caption begins with the plain program name already.
    if (title == kProgramName || caption.endsWith(title))
        return caption;
    return caption + QStringLiteral(" \u2014 ") + title;
}

QString Desktop::programTitle() { return heldTitle(); }

const QList<Desktop::Record> &Desktop::records() { return recorded(); }

void Desktop::clearRecords() { recorded().clear(); }

} // namespace bvt
