#pragma once
// What the program asks of the desktop: web pages, starting a program, the task-bar entry,
// bringing its windows forward, minimizing them, its title and its end. In recording mode
// (Seams.h) each request is recorded and nothing happens.
#include <QList>
#include <QString>

class QWidget;

namespace bvt {

class Desktop final {
public:
    enum class Action { OpenWebAddress, StartProgram, Alert, BringToFront, Minimize, EndProgram };
    struct Record {
        Action action;
        QString argument;
    };

    // Opens an http or https address in the user's browser. Any other text is refused
    // (false, nothing opened), so data from outside cannot start local programs.
    static bool openWebAddress(const QString &address);
    static bool isWebAddress(const QString &address);
    // Starts the program file without arguments in its own folder; false when it could not start.
    static bool startProgram(const QString &path);
    // Flashes the task-bar entry of the window once.
    static void alert(QWidget *window);
    // Shows every window of the program again and activates the one last active.
    static void bringProgramToFront();
    // Minimizes every window of the program.
    static void minimizeProgram();
    // Ends the program at once: no window is asked. Also works before the event loop runs.
    static void endProgram();
    // The program's title: the caption of the plain message box, and shown in the task bar after
    // the caption of each program window unless it is the plain program name "Brevant".
    static void setProgramTitle(const QString &title);
    static QString programTitle();
    // A window's title in the task bar: its caption, followed by " — " and the program's title
    // unless that is "Brevant" or the caption ends with it.
    static QString taskBarTitle(const QString &caption);

    static const QList<Record> &records();
    static void clearRecords();
};

} // namespace bvt
