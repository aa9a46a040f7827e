#pragma once
// The updater window: decides whether an update is due and, when the user asks for it, brings
// skill pictures, design files and the program files in line with the checksums of the lists,
// makes the offered state the installed one and restarts the program through update.exe.
#include "platform/gui/EventPacer.h"
#include "network/core/UpdatePlan.h"
#include "network/core/UpdateRunObserver.h"
#include "platform/gui/SkinnedWindow.h"
#include "platform/gui/SmoothProgressBar.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QTimer;

namespace bvt {

class HttpClient;
class PictureControl;
class ReleaseFetch;

class TUpdates final : public SkinnedWindow, private UpdateRunObserver {
    Q_OBJECT
public:
    // Creates the controls and runs FormCreate: the window shows itself, asks the service for the
    // offered versions and decides whether an update is due. An error on the way is shown by the
    // error display; the window stays open so the user can close it.
    explicit TUpdates(QWidget *parent = nullptr);
    ~TUpdates() override;

    // Opens the updater as the program does: a window that deletes itself when closed.
    static TUpdates *open();

    PictureControl *ImBackground;
    QLabel *LbAllFiles;
    QLabel *LbCount;
    QLabel *LbSpeed;
    SmoothProgressBar *PbAllFiles;
    QLabel *LbOneFile;
    QLabel *LbFile;
    SmoothProgressBar *PbOneFile;
    QCheckBox *CbUpdateInfo;
    QLabel *LbUpdateInfo;
    PictureControl *BtUpdate;
    PictureControl *BtAbort;
    PictureControl *ImClose;
    HttpClient *HTTP;
    QTimer *TiSpeed;

    // False while the window is being set up; PbOneFile follows transfers only when true.
    bool UpdaterReady = false;
    // Size announced at the begin of the current transfer, in bytes.
    qint64 TransferSize = 0;
    // Bytes received since the last tick of TiSpeed.
    qint64 SpeedBytes = 0;

    void FormCreate();
    // The update run; ends the program through update.exe.
    void BtUpdateClick();
    void BtAbortClick();
    void ImCloseClick();
    void LbUpdateInfoClick();
    // Stores the check box in bvt.ini at once (also when the program sets it).
    void CbUpdateInfoClick();
    void HTTPWorkBegin(qint64 size);
    void HTTPWork(qint64 received);
    void TiSpeedTimer();

    // True while BtUpdateClick runs.
    bool updateRunning() const { return m_running; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // FormClose; refused while the update runs, which cannot be interrupted.
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void showDecision(bool due);
    void setFileText(const QString &text);
    void lockForRun();
    void showOutcome(int64_t failed, bool versionAnswerMissing);
    void setUpdateRunning(bool running);

    // What the update run reports.
    void phaseStarted(const char *textKey) override;
    void fileStarted(const QString &relative) override;
    void stepsDone(const UpdateProgress &progress) override;

    EventPacer m_events;
    // The answer of the version check and its release, for the run.
    std::unique_ptr<ReleaseFetch> m_release;
    qint64 m_transferReceived = 0;
    bool m_running = false;
};

} // namespace bvt
