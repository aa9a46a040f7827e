#pragma once
// The start window. Creating it runs the whole start-up: start options, design and language
// check (or the recovery that fetches them and restarts through update.exe), folders, temporary
// files, installed versions, connection, version check and list downloads, the update decision,
// the catalogue, the picture check, the design's font, and finally the main window with the
// updater or a character editor. Afterwards it stays hidden for the rest of the run and receives
// the hand-off of a second start.
#include "network/core/Transfer.h"
#include "platform/gui/SkinnedWindow.h"
#include "app/gui/ProgramWindows.h"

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
struct ServiceFile;

class TStart : public SkinnedWindow {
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
    static constexpr int RecoveryTimeLimitMs = 3 * 60 * 1000;
    // Tests shorten it; 0 restores RecoveryTimeLimitMs.
    static void setRecoveryTimeLimit(int ms);

private:
    struct Abandoned {};
    struct RecoveryCanceled {};

    void createControls();
    void FormCreate();
    void placeCentred();
    void dressWindow();
    void checkConnection();
    void checkVersionAndLists();
    void checkOfferedVersion();
    void checkSkillPictures();
    void installDesignFont();
    void openWindows();
    // A share address or code from the command line or a hand-off, as a new unsaved editor.
    void openSharedCharacter(const QString &text);
    void useCompleteDesign();
    void Recovery();
    // The recovery's downloads; the targets that could not be fetched. Ended early by
    // cancelRecovery(), it names the file it was fetching or was about to fetch.
    QStringList fetchRecoveryFiles();
    void fetchRecoveryFilesInto(QStringList &failed);
    void showRecoveryProgress(int percent);
    // Ends the recovery's downloads at once: the waiting transfer is aborted.
    void cancelRecovery();

    bool download(const ServiceFile &file, const DownloadCheck &check = {});
    void showStatus(const char *key);
    // Handles pending window messages; throws Abandoned when the window was closed meanwhile.
    void handleEvents();
    void pauseForConnection();

    QStringList m_arguments;
    ProgramWindows m_windows;
    std::unique_ptr<TMain> m_main;
    bool m_started = false;
    bool m_closeRequested = false;
    bool m_recoveryCanceled = false;
};

} // namespace bvt
