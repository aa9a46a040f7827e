#pragma once
// The start window. Creating it runs the start-up (StartupRun), shows what it reports, and opens
// the main window with the updater or a character editor at its end. Afterwards it stays hidden for
// the rest of the run and receives the hand-off of a second start.
#include "app/gui/ProgramWindows.h"
#include "platform/gui/SkinnedWindow.h"
#include "startup/core/StartupRun.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>

class QLabel;

namespace bvt {

class HttpClient;
class PictureControl;
class ProgressWindow;
class TMain;

class TStart final : public SkinnedWindow, private StartupRunHost {
    Q_OBJECT
public:
    // arguments: the command line without the program name. Runs the start-up; an error that
    // escapes one of its steps is shown by the error display and ends it. When the start-up
    // opened no main window (recovery, no usable design, an error, the window closed while
    // starting), the program is ended (Desktop::endProgram).
    explicit TStart(const QStringList &arguments, QWidget *parent = nullptr);
    ~TStart() override;

    // Whether the start-up got as far as opening the main window.
    bool started() const { return m_started; }
    // The main window the start-up opened (owned by this window); null before and without one.
    TMain *mainWindow() const { return m_main.get(); }
    // The opener registered with the main window.
    ProgramWindows &windows() { return m_windows; }

    PictureControl *ImBackground;
    QLabel *LbStatus;
    PictureControl *ImClose;
    PictureControl *ImMinimize;
    HttpClient *HTTP;
    ProgressWindow *JvProgressDialog;

    // While the start-up runs, closing the window abandons it: nothing more is fetched or
    // opened and the program ends.
    void ImCloseClick();
    void ImMinimizeClick();

    // The hand-off of a second start: restores the program, opens a character file that is not
    // open yet (or says why it cannot), and brings the program to the front.
    void ApplicationEventsMessage(const QByteArray &text);

    // A round of the recovery's downloads ends after this time at the latest, as if the user had
    // pressed "Abbrechen" in its progress window.
    static constexpr int RecoveryTimeLimitMs = StartupRun::RecoveryTimeLimitMs;
    // Tests shorten it; 0 restores RecoveryTimeLimitMs.
    static void setRecoveryTimeLimit(int ms) { StartupRun::setRecoveryTimeLimit(ms); }

private:
    void createControls();
    void FormCreate();
    void placeCentred();
    void openWindows();
    // A share address or code from the command line or a hand-off, as a new unsaved editor.
    void openSharedCharacter(const QString &text);

    // What the start-up asks of its window.
    void showStatus(const char *textKey) override;
    void serviceEvents() override;
    void showDressedWindow() override;
    void installFont(const QString &path) override;
    void inform(const QString &text) override;
    void warn(const QString &text) override;
    bool askOkCancel(const QString &text) override;
    bool askRetryEnd(const QString &text) override;
    void recoveryStarted() override;
    void recoveryProgress(int percent) override;
    void recoveryEnded() override;
    void startUpdater() override;

    ProgramWindows m_windows;
    StartupRun m_run;
    std::unique_ptr<TMain> m_main;
    bool m_started = false;
};

} // namespace bvt
