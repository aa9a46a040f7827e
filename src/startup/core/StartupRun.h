#pragma once
// The start-up sequence without a window: start options, design and language check (or the
// recovery that fetches them), folders, temporary files, installed versions, connection, version
// check and list downloads, the update decision, the catalogue and the picture check. What it does
// it reports to its host; what needs a window (boxes, the progress window, the font, the restart)
// it asks of the host. Opening the main window is left to the owner.
#include "network/core/Transfer.h"

#include <QString>
#include <QStringList>

namespace bvt {

class HttpClient;
struct ServiceFile;

class StartupRunHost {
public:
    virtual ~StartupRunHost() = default;
    // A step begins; textKey names its language text ("CheckInternet", "CheckUpdates", ...).
    virtual void showStatus(const char *textKey) = 0;
    // Services pending window messages; the user may end the start meanwhile (StartupRun::end).
    virtual void serviceEvents() = 0;
    // The design is usable: the start window is dressed and shown.
    virtual void showDressedWindow() = 0;
    virtual void installFont(const QString &path) = 0;
    // Message boxes.
    virtual void inform(const QString &text) = 0;
    virtual void warn(const QString &text) = 0;
    // OK (true) or Cancel.
    virtual bool askOkCancel(const QString &text) = 0;
    // Retry (true) or End.
    virtual bool askRetryEnd(const QString &text) = 0;
    // The recovery's progress window: shown at 0, moved on, hidden at the end of a round.
    virtual void recoveryStarted() = 0;
    virtual void recoveryProgress(int percent) = 0;
    virtual void recoveryEnded() = 0;
    // update.exe waits until this program has ended and then starts it again.
    virtual void startUpdater() = 0;
};

class StartupRun final {
public:
    enum class Outcome {
        // The catalogue is loaded as far as it goes: the owner opens the main window.
        Ready,
        // The recovery ran, was declined or cannot run; the program ends (a restart may follow).
        Ended,
        // The user closed the start window meanwhile: nothing more happens.
        Abandoned,
    };

    StartupRun(const QStringList &arguments, HttpClient &client, StartupRunHost &host);

    Outcome run();

    const QStringList &arguments() const { return m_arguments; }

    // The user closed the start window: the waiting transfer is aborted and the run ends at its
    // next step.
    void end();
    bool endRequested() const { return m_endRequested; }
    // Ends the recovery's current round at once, as its "Abbrechen" does.
    void cancelRecovery();

    // A round of the recovery's downloads ends after this time at the latest.
    static constexpr int RecoveryTimeLimitMs = 3 * 60 * 1000;
    // Tests shorten it; 0 restores RecoveryTimeLimitMs.
    static void setRecoveryTimeLimit(int ms);

private:
    // False when the user ended the start meanwhile.
    bool goOn();
    bool step(const char *textKey);
    void useCompleteDesign();
    bool checkConnection();
    void pauseForConnection();
    bool checkVersionAndLists();
    void checkOfferedVersion();
    bool checkSkillPictures();
    Outcome recover();
    // The recovery's downloads; the targets that could not be fetched. Ended early by
    // cancelRecovery(), it names the file it was fetching or was about to fetch.
    QStringList fetchRecoveryFiles();
    // False when the round ended early (canceled or the start ended).
    bool fetchRecoveryFilesInto(QStringList &failed);
    bool showRecoveryProgress(int percent);
    bool download(const ServiceFile &file, const DownloadCheck &check = {});

    QStringList m_arguments;
    HttpClient &m_client;
    StartupRunHost &m_host;
    bool m_endRequested = false;
    bool m_recoveryCanceled = false;
};

} // namespace bvt
