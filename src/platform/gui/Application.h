#pragma once
// The application object with the general error display: an error that escapes an event
// handler ends that handler only; its text is shown in an error box and the program goes on.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace bvt {

class Application final : public QApplication {
public:
    // Also installs Qt's German texts when the system has them and makes German the default locale.
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The error display itself: an error box with the error's text (FileError, SystemError or
// any std::exception).
void showErrorDisplay(const std::exception &error);

// Runs code that does not run inside an event handler (a window's construction, a start-up
// step) under the same error display. False when an error was shown.
bool runGuarded(const std::function<void()> &code);

// Handles the window messages waiting in the queue (keeps windows alive during long work).
void processPendingEvents();

} // namespace bvt
