/*
 * Runs the program's start-up inside the constructor and acts as its host: m_run calls back
 * through the StartupRunHost overrides to show status texts, dialogs and the recovery progress
 * window. Only when run() returns Ready does FormCreate go on to openWindows, which creates and
 * owns the main window, registers m_windows as its opener and opens restored, updater, character
 * or shared-code editors. m_started records that the main window exists; it decides whether the
 * constructor ends the program and whether the close button ends the run. Afterwards the hidden
 * window serves hand-offs from a second start.
 */
#include "startup/gui/mStart.h"

#include "characters/core/ShareCode.h"
#include "data/Catalogue.h"
#include "data/RunState.h"
#include "mainwindow/gui/mMain.h"
#include "network/core/HttpClient.h"
#include "network/gui/Restart.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/ProgressWindow.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "startup/core/HandOff.h"
#include "startup/core/StartupSequence.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace bvt {

namespace {

// Caption of this window and of the recovery progress window, and the program title until the
// start-up is ready, when FormCreate replaces it.
const QString kCaption = QStringLiteral("Brevant loading...");

// Shows again every window of the program that is minimized.
void restoreMinimizedWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isMinimized())
            window->showNormal();
}

} // namespace

// HTTP is declared before m_run, so the client already exists when m_run receives *HTTP;
// reordering those members would hand m_run an unset pointer. This window is the client's parent
// and m_run's host.
TStart::TStart(const QStringList &arguments, QWidget *parent)
    : SkinnedWindow(QStringLiteral("Start"), kCaption, QSize(345, 150), WindowMagnet::Glue::On, parent),
      HTTP(new HttpClient(this)), m_run(arguments, *HTTP, *this)
{
    enterWindow(typeid(TStart), this);
    createControls();
    // An error that escapes FormCreate is shown and ends the start-up with m_started still false,
    // so the check below ends the program.
    runGuarded([this] { FormCreate(); });
    // Without a main window nothing is left to run.
    if (!m_started) {
        hide();
        Desktop::endProgram();
    }
}

TStart::~TStart()
{
    m_main.reset();
    // Cleared only while it is still this window's opener, so one registered later by another
    // window is left alone.
    if (TMain::windowOpener() == &m_windows)
        TMain::setWindowOpener(nullptr);
    leaveWindow(typeid(TStart), this);
}

void TStart::createControls()
{
    ImBackground = background();
    LbStatus = new QLabel(this);
    LbStatus->setTextFormat(Qt::PlainText);
    LbStatus->setObjectName(QStringLiteral("LbStatus"));
    LbStatus->move(144, 8);
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(312, 8, 22, 22));
    ImMinimize = addPicture(QStringLiteral("ImMinimize"), QRect(288, 8, 22, 22));
    HTTP->setObjectName(QStringLiteral("HTTP"));
    JvProgressDialog = new ProgressWindow(this);
    JvProgressDialog->setCaption(kCaption);
    JvProgressDialog->setText(QString::fromUtf8("Hole benötigte Dateien, bitte warten ..."));
    JvProgressDialog->setCancelable(true);

    connect(JvProgressDialog, &ProgressWindow::canceled, this, [this] { m_run.cancelRecovery(); });
    ImMinimize->makeButton(QStringLiteral("Minimieren"));
    ImClose->makeButton(QString::fromUtf8("Schließen"));
    connect(ImClose, &PictureControl::clicked, this, &TStart::ImCloseClick);
    connect(ImMinimize, &PictureControl::clicked, this, &TStart::ImMinimizeClick);
}

void TStart::FormCreate()
{
    hide();
    placeCentred();
    Desktop::setProgramTitle(kCaption);
    // Any other outcome returns with m_started false, so the constructor hides the window and ends
    // the program.
    if (m_run.run() != StartupRun::Outcome::Ready)
        return;
    hide();
    Desktop::setProgramTitle(QStringLiteral("Brevant"));
    // Pending events, such as a close click queued during the start-up, are handled before
    // endRequested() is checked, so a close that called m_run.end() keeps the windows from
    // opening.
    serviceEvents();
    if (!m_run.endRequested())
        openWindows();
}

void TStart::placeCentred()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize area = screen->geometry().size();
    // Centre of the whole screen: for 1920x1080 and this 345x150 window the corner is (960 - 172,
    // 540 - 75) = (788, 465).
    WindowMagnet::placeWindow(this, QPoint(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2));
}

void TStart::showDressedWindow()
{
    dressControls(this, {ImBackground, ImClose, ImMinimize});
    ApplyStyleFont(LbStatus);
    show();
}

void TStart::installFont(const QString &path) { InstallFont(path); }

void TStart::openWindows()
{
    const StartWindows choice = chooseStartWindows(m_run.arguments(), ListsLoaded(), runState().NeedsUpdate);
    TMain::setWindowOpener(&m_windows);
    m_main = std::make_unique<TMain>();
    m_main->show();
    // Set once the main window shows; from now on the close button only hides this window and the
    // constructor keeps the program running.
    m_started = true;
    // The task-bar entry of the main window: the start window is hidden and has none to flash.
    if (choice.alert)
        Desktop::alert(m_main.get());
    // Editors need the catalogue. Restored editors come first: the updater waits until they are
    // saved, as it always waits for open editors.
    if (ListsLoaded())
        m_windows.offerJournalRestore();
    if (choice.updater && m_main->EditorCount == 0)
        m_windows.openUpdater();
    if (!choice.characterFile.isEmpty())
        m_windows.openCharacter(m_main->addOpenFile(choice.characterFile));
    if (!choice.sharedCharacter.isEmpty())
        openSharedCharacter(choice.sharedCharacter);
}

void TStart::openSharedCharacter(const QString &text)
{
    // Refused like a pasted code: the message says why, no editor opens.
    const ShareCodeResult read = readShareCode(text);
    if (!read.character) {
        Dialogs::message(read.error);
        return;
    }
    m_windows.openCharacterFromCode(text);
}

void TStart::inform(const QString &text) { Dialogs::information(text); }

void TStart::warn(const QString &text) { Dialogs::error(text); }

bool TStart::askOkCancel(const QString &text) { return Dialogs::errorOkCancel(text); }

bool TStart::askRetryEnd(const QString &text) { return Dialogs::errorRetryEnd(text); }

void TStart::recoveryStarted()
{
    JvProgressDialog->setPosition(0);
    JvProgressDialog->show();
}

void TStart::recoveryProgress(int percent) { JvProgressDialog->setPosition(percent); }

void TStart::recoveryEnded() { JvProgressDialog->hide(); }

void TStart::startUpdater() { bvt::startUpdater(); }

void TStart::showStatus(const char *textKey)
{
    LbStatus->setText(fromAnsi(GetText(textKey)));
    LbStatus->adjustSize();
    // repaint() draws at once instead of queuing an update, so the status shows even while a
    // start-up step keeps the event loop busy.
    repaint();
}

void TStart::serviceEvents() { processPendingEvents(); }

void TStart::ImCloseClick()
{
    hide();
    // Before the main window exists, closing also ends the start-up.
    if (!m_started)
        m_run.end();
}

void TStart::ImMinimizeClick() { Desktop::minimizeProgram(); }

void TStart::ApplicationEventsMessage(const QByteArray &text)
{
    restoreMinimizedWindows();
    // Without a main window (start-up still running or ended) nothing is opened.
    if (TMain *main = theWindow<TMain>()) {
        const QString path = handOffPath(text);
        const HandOffDecision decision = decideHandOff(path, main->OpenFiles, main->UpdaterOpen, ListsLoaded());
        if (decision == HandOffDecision::OpenEditor) {
            m_windows.openCharacter(main->addOpenFile(path));
        } else if (decision == HandOffDecision::OpenSharedCharacter) {
            openSharedCharacter(path);
        } else if (const QByteArray key = handOffMessageKey(decision); !key.isEmpty()) {
            Dialogs::message(fromAnsi(GetText(key)));
        }
    }
    Desktop::bringProgramToFront();
}

} // namespace bvt
