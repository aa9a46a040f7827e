/*
 * Builds the updater window and, while it is being constructed, fetches the signed version answer
 * and shows whether an update is due. A click or Return then runs UpdateRun with this window as
 * its observer, reports failed files and restarts the program through update.exe. createControls
 * must run before FormCreate, because FormCreate fills in and dresses the controls that
 * createControls made. HTTPWork feeds both PbOneFile and SpeedBytes, which TiSpeed turns into a
 * kbit/s text once a second and then resets. m_running is shared by BtUpdateClick and closeEvent,
 * so a second run cannot start and the window cannot close while a run is in progress.
 */
#include "network/gui/mUpdates.h"
#include "data/DataFileNames.h"

#include "app/core/WindowTracking.h"
#include "network/core/HttpClient.h"
#include "network/core/ReleaseFetch.h"
#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "network/core/UpdateRun.h"
#include "platform/gui/EventPacer.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/SmoothProgressBar.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/ProgramFiles.h"
#include "app/gui/ProgramWindows.h"
#include "network/gui/Restart.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace bvt {

namespace {

// Shown when fetchVersionAnswer does not return Answered; FormCreate still goes on and decides
// from whatever answer file is already on disk.
const QString kNoConnection = QString::fromUtf8(
    "Es konnte keine Verbindung zum felsgrund Server hergestellt werden.\nBitte versuchen Sie es später erneut.");
// Shown only when no file failed but the version answer to record was gone, so the offered version
// was not recorded.
const QString kIncompleteUpdate =
    QString::fromUtf8("Das Update wurde nicht vollständig und ordnungsgemäß durchgeführt.\nBVT-Fehler: 3\n"
                      "Bitte versuchen Sie es später erneut.");
const QString kRestartNotice = QStringLiteral("Das Programm wird nun neugestartet.");

// The answer file of the version check in the program folder, read by FormCreate for the offered
// versions.
const QString kVersionAnswer = QString(files::OfferedVersions);
// TiSpeed ticks every 1000 ms, so SpeedBytes holds the bytes of one second, which is what
// speedText expects.
constexpr int kSpeedInterval = 1000;
// QThread::msleep blocks the calling thread, here the GUI thread, for these 100 ms before the
// restart notice appears.
constexpr unsigned long kRestartPauseMs = 100;

// Labels left empty here get their language texts in FormCreate.
QLabel *addLabel(QWidget *window, const QString &name, const QRect &geometry, const QString &text = {})
{
    auto *label = addControl<QLabel>(window, name, geometry);
    label->setText(text);
    return label;
}

QString designPicture(const char *file) { return GetDesignPath() + QLatin1String(file); }

// The program opens the updater through the factory registered here.
const WindowFactoryRegistration registration(ProgramWindow::Updater, [](const QString &) { TUpdates::open(); });

// The main window keeps track of the updater; there may be none (tests, a failed start).
void setUpdaterOpen(bool open)
{
    if (WindowTracking *tracking = windowTracking())
        tracking->SetUpdaterOpen(open);
}

} // namespace

// The fixed size of 345 x 241 fits the hard-coded rectangles below: ImClose ends at x 342 and the
// buttons end at y 225.
TUpdates::TUpdates(QWidget *parent)
    : SkinnedWindow(QStringLiteral("Updates"), QStringLiteral("Brevant - Updates"), QSize(345, 241),
                    WindowMagnet::Glue::Off, parent)
{
    // Paired with leaveWindow in the destructor.
    enterWindow(typeid(TUpdates), this);
    createControls();
    // Because FormCreate runs through runGuarded, an error in it goes to the error display and the
    // window stays open.
    runGuarded([this] { FormCreate(); });
}

TUpdates::~TUpdates() { leaveWindow(typeid(TUpdates), this); }

TUpdates *TUpdates::open()
{
    // The window has no parent; WA_DeleteOnClose deletes it once closeEvent accepts, so the
    // returned pointer is dangling after that.
    auto *window = new TUpdates();
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void TUpdates::createControls()
{
    ImBackground = background();
    LbAllFiles = addLabel(this, QStringLiteral("LbAllFiles"), QRect(16, 88, 81, 14));
    LbCount = addLabel(this, QStringLiteral("LbCount"), QRect(104, 88, 65, 14), QStringLiteral("0 / 0"));
    LbSpeed = addLabel(this, QStringLiteral("LbSpeed"), QRect(176, 88, 113, 14), QStringLiteral("(0 kbit/s)"));
    PbAllFiles = addControl<SmoothProgressBar>(this, QStringLiteral("PbAllFiles"), QRect(16, 104, 313, 17));
    LbOneFile = addLabel(this, QStringLiteral("LbOneFile"), QRect(16, 136, 89, 14));
    // The zero size is a placeholder: setFileText calls adjustSize, so the label grows to fit each
    // new text.
    LbFile = addLabel(this, QStringLiteral("LbFile"), QRect(104, 136, 0, 0));
    setFileText(QStringLiteral("..."));
    PbOneFile = addControl<SmoothProgressBar>(this, QStringLiteral("PbOneFile"), QRect(16, 152, 313, 17));
    CbUpdateInfo = new QCheckBox(this);
    CbUpdateInfo->setObjectName(QStringLiteral("CbUpdateInfo"));
    CbUpdateInfo->setGeometry(16, 176, 16, 17);
    // Checked before the toggled connection further down, so this default is never written;
    // FormCreate's setChecked comes after the connection and stores any change it makes.
    CbUpdateInfo->setChecked(true);
    LbUpdateInfo = addLabel(this, QStringLiteral("LbUpdateInfo"), QRect(32, 178, 297, 14));
    // eventFilter turns a left click on this label into a toggle of the check box.
    LbUpdateInfo->installEventFilter(this);
    BtUpdate = addPicture(QStringLiteral("BtUpdate"), QRect(16, 200, 153, 25));
    // Stays disabled until showDecision finds an update due.
    BtUpdate->setEnabled(false);
    BtAbort = addPicture(QStringLiteral("BtAbort"), QRect(176, 200, 153, 25));
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(320, 6, 22, 22));

    // Its workBegin and work signals drive PbOneFile and the speed count; the same client serves
    // the version check and the run.
    HTTP = new HttpClient(this);
    HTTP->setObjectName(QStringLiteral("HTTP"));
    TiSpeed = new QTimer(this);
    TiSpeed->setObjectName(QStringLiteral("TiSpeed"));
    TiSpeed->setInterval(kSpeedInterval);

    // A disabled picture button reports no mouse, so BtUpdate and BtAbort swap only while enabled.
    for (PictureControl *button : {ImClose, BtUpdate, BtAbort})
        wireHover(this, button);
    BtUpdate->makeButton(QStringLiteral("Update starten"), QKeySequence(Qt::Key_Return));
    BtAbort->makeButton(QStringLiteral("Abbrechen"), QKeySequence(Qt::Key_Escape));
    ImClose->makeButton(QString::fromUtf8("Schließen"));
    setControlName(PbAllFiles, QStringLiteral("Alle Dateien"));
    setControlName(PbOneFile, QStringLiteral("Aktuelle Datei"));
    LbCount->setAccessibleDescription(QStringLiteral("Dateien fertig von allen"));
    LbSpeed->setAccessibleDescription(QStringLiteral("Geschwindigkeit"));
    LbFile->setAccessibleDescription(QStringLiteral("Aktuelle Datei"));
    chainTabs({CbUpdateInfo, BtUpdate, BtAbort, ImClose});
    connect(BtUpdate, &PictureControl::clicked, this, &TUpdates::BtUpdateClick);
    connect(BtAbort, &PictureControl::clicked, this, &TUpdates::BtAbortClick);
    connect(ImClose, &PictureControl::clicked, this, &TUpdates::ImCloseClick);
    // toggled also follows changes made by the program, which are stored as well.
    connect(CbUpdateInfo, &QCheckBox::toggled, this, &TUpdates::CbUpdateInfoClick);
    connect(HTTP, &HttpClient::workBegin, this, &TUpdates::HTTPWorkBegin);
    connect(HTTP, &HttpClient::work, this, &TUpdates::HTTPWork);
    connect(TiSpeed, &QTimer::timeout, this, &TUpdates::TiSpeedTimer);
    // Started before FormCreate, so the speed display also covers the version check; closeEvent
    // stops it.
    TiSpeed->start();
}

void TUpdates::FormCreate()
{
    UpdaterReady = false;
    setUpdaterOpen(true);
    show();

    // BtUpdate is left out and gets its off picture explicitly, because whether an update is due
    // is not decided yet.
    dressControls(this, {ImBackground, ImClose, BtAbort});
    BtUpdate->loadPicture(designPicture("button_update2_off.jpg"));
    placeBelowMainWindow();
    // Its open state refuses work in the other windows: it must never hide behind one of them.
    keepInFront();

    LbUpdateInfo->setText(fromAnsi(GetText("UpdateInformation")));
    LbOneFile->setText(fromAnsi(GetText("CurrentFile")));
    LbAllFiles->setText(fromAnsi(GetText("AllFiles")));
    for (QLabel *label : {LbUpdateInfo, LbOneFile, LbAllFiles, LbFile, LbCount, LbSpeed})
        ApplyStyleFont(label);
    setControlName(CbUpdateInfo, LbUpdateInfo->text());

    // Only the exact text "true" checks the box; a missing key defaults to "true".
    CbUpdateInfo->setChecked(openSettings()->ReadString("Web", "Show", "true") == "true");

    // The signed release first, then the version answer it vouches for; one that fails its check
    // leaves the answer of the start in place.
    m_release = std::make_unique<ReleaseFetch>(*HTTP);
    if (m_release->fetchVersionAnswer(versionPath()) != ReleaseFetch::Answer::Answered)
        Dialogs::error(kNoConnection);

    VersionState offered;
    {
        // The scope ends the ini object's life before the decision is made.
        const auto answer = OpenDataIni(programPath(kVersionAnswer));
        offered = offeredVersions(*answer);
    }
    // Example: installed program version 5, offered version 4 and 2 missing pictures; 5 is below 4
    // + 2 = 6, so the update is due.
    showDecision(updateDue(installedVersions(), offered, countMissingSkillPictures()));
    // Set only after the decision, so the version check's transfers count towards SpeedBytes but
    // leave PbOneFile alone.
    UpdaterReady = true;
}

void TUpdates::showDecision(bool due)
{
    ImBackground->loadPicture(designPicture(due ? "form_updates_yes.jpg" : "form_updates_no.jpg"));
    BtUpdate->setEnabled(due);
    BtUpdate->loadPicture(designPicture(due ? "button_update2.jpg" : "button_update2_off.jpg"));
    (due ? BtUpdate : BtAbort)->setFocus(Qt::OtherFocusReason);
}

void TUpdates::setFileText(const QString &text)
{
    LbFile->setText(text);
    LbFile->adjustSize();
}

void TUpdates::BtUpdateClick()
{
    // The run services events through stepsDone and HTTPWork, so a second click or Return can
    // arrive while it is in progress; m_running rejects it. The enabled check makes Return do
    // nothing when no update is due.
    if (m_running || !BtUpdate->isEnabled())
        return;
    m_running = true;
    setUpdateRunning(true);
    // Clears both flags whenever the function is left, by return or by exception.
    const auto finished = qScopeGuard([this] {
        m_running = false;
        setUpdateRunning(false);
    });
    // Must come before the run, because the run processes events that could otherwise click or
    // close.
    lockForRun();

    const UpdateRun::Outcome outcome = UpdateRun(*HTTP, *this, m_release.get()).run();
    // Every outcome, failed files included, ends in the restart; failed files keep their old
    // versions and are tried again on the next run.
    showOutcome(outcome.failed, outcome.versionAnswerMissing);
    QThread::msleep(kRestartPauseMs);
    Dialogs::information(kRestartNotice);
    startUpdater();
    Desktop::endProgram();
}

void TUpdates::showOutcome(int64_t failed, bool versionAnswerMissing)
{
    // Failed files take precedence; with no failures and the answer present, no box is shown.
    if (failed > 0)
        Dialogs::error(failedFilesText(failed));
    else if (versionAnswerMissing)
        Dialogs::error(kIncompleteUpdate);
}

// Everything that could start a second run or close the window goes before the first event
// is processed.
void TUpdates::lockForRun()
{
    // Clears the bytes left over from the version check so the first tick of the run shows only
    // run traffic.
    SpeedBytes = 0;
    BtUpdate->setEnabled(false);
    BtAbort->setEnabled(false);
    BtUpdate->loadPicture(designPicture("button_update2_off.jpg"));
    BtAbort->loadPicture(designPicture("button_abort_off.jpg"));
    // Hidden as well as guarded by closeEvent, which refuses to close while m_running is set.
    ImClose->hide();
    Desktop::setProgramTitle(QStringLiteral("Brevant updating..."));
}

void TUpdates::setUpdateRunning(bool running)
{
    if (WindowTracking *tracking = windowTracking())
        tracking->SetUpdateRunning(running);
}

// Shows the language text for the phase in the file label until the first file is reported.
void TUpdates::phaseStarted(const char *textKey) { setFileText(fromAnsi(GetText(textKey))); }

void TUpdates::fileStarted(const QString &relative) { setFileText(relative); }

void TUpdates::stepsDone(const UpdateProgress &progress)
{
    // Example: 17 of 250 steps is 6.8 %, which shows as 7.
    PbAllFiles->setValue(progress.percent());
    LbCount->setText(progress.countText());
    // Every few milliseconds, not after every one of hundreds of small files: the window stays
    // just as alive, and each round of events would cost the run a repaint.
    m_events.serviceIfDue();
}

// Both paths close through closeEvent, which refuses while a run is in progress.
void TUpdates::BtAbortClick() { close(); }

void TUpdates::ImCloseClick() { close(); }

void TUpdates::LbUpdateInfoClick() { CbUpdateInfo->toggle(); }

void TUpdates::CbUpdateInfoClick()
{
    auto settings = openSettings();
    settings->WriteString("Web", "Show", CbUpdateInfo->isChecked() ? "true" : "false");
    // Written to disk at once, so the choice survives the restart that ends every run.
    settings->UpdateFile();
}

void TUpdates::HTTPWorkBegin(qint64 size)
{
    TransferSize = size;
    // Resets the baseline so that HTTPWork's first delta for this transfer starts from zero.
    m_transferReceived = 0;
    PbOneFile->setValue(0);
}

void TUpdates::HTTPWork(qint64 received)
{
    // received is cumulative per transfer, so only the difference is added: reports of 4000 and
    // then 6500 add 4000 and then 2500.
    SpeedBytes += received - m_transferReceived;
    m_transferReceived = received;
    // The counting above happens first, so the speed display also covers transfers made during
    // setup.
    if (!UpdaterReady)
        return;
    // A transfer that announced size 0 keeps the bar at 0 until it ends.
    PbOneFile->setValue(transferPercent(received, TransferSize));
    if (received > 0)
        m_events.serviceIfDue();
}

void TUpdates::TiSpeedTimer()
{
    LbSpeed->setText(speedText(SpeedBytes));
    SpeedBytes = 0;
    // Events are serviced once a second even when no transfer reports progress.
    processPendingEvents();
}

bool TUpdates::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LbUpdateInfo && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Requires the release inside the label with the left button, so pressing and then
        // dragging out of the label does not toggle; returning true consumes the event.
        if (mouse->button() == Qt::LeftButton && LbUpdateInfo->rect().contains(mouse->position().toPoint())) {
            LbUpdateInfoClick();
            return true;
        }
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void TUpdates::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control left alone: Return starts a due update, Esc closes.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        // Any modifier other than the keypad flag, such as Ctrl+Return, goes to the base class;
        // Enter on the keypad carries KeypadModifier and still counts.
        SkinnedWindow::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // BtUpdateClick checks its own preconditions, so Return is ignored while no update is due
        // or a run is in progress.
        runGuarded([this] { BtUpdateClick(); });
        return;
    case Qt::Key_Escape:
        event->accept();
        close();
        return;
    default:
        SkinnedWindow::keyPressEvent(event);
    }
}

void TUpdates::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // Ignored while a run is in progress, whichever way the close was asked for.
        event->ignore();
        return;
    }
    event->accept();
    TiSpeed->stop();
    // Tells the main window's tracking that the updater is closed, if such tracking exists.
    setUpdaterOpen(false);
}

} // namespace bvt
