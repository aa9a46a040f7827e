#include "startup/gui/mStart.h"

#include "mainwindow/gui/mMain.h"
#include "network/core/HttpClient.h"
#include "network/core/ReleaseFetch.h"
#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/ProgressWindow.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "startup/core/HandOff.h"
#include "data/IniFile.h"
#include "data/PreviousCatalogue.h"
#include "data/RunState.h"
#include "data/ProgramFiles.h"
#include "startup/core/StartupChecks.h"
#include "startup/core/StartupSequence.h"
#include "network/gui/Restart.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <iterator>

namespace bvt {


namespace {

const QString kCaption = QStringLiteral("Brevant loading...");
constexpr int kListReadTimeout = 10000;
int s_recoveryTimeLimitMs = TStart::RecoveryTimeLimitMs;

// Shows again every window of the program that is minimized.
void restoreMinimizedWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isMinimized())
            window->showNormal();
}

} // namespace

TStart::TStart(const QStringList &arguments, QWidget *parent)
    : SkinnedWindow(QStringLiteral("Start"), kCaption, QSize(345, 150), WindowMagnet::Glue::On, parent),
      m_arguments(arguments)
{
    enterWindow(typeid(TStart), this);
    createControls();
    runGuarded([this] {
        try {
            FormCreate();
        } catch (const Abandoned &) {
            // The user closed the window while starting: nothing more happens.
        }
    });
    // Without a main window nothing is left to run.
    if (!m_started) {
        hide();
        Desktop::endProgram();
    }
}

TStart::~TStart()
{
    m_main.reset();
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
    HTTP = new HttpClient(this);
    HTTP->setObjectName(QStringLiteral("HTTP"));
    JvProgressDialog = new ProgressWindow(this);
    JvProgressDialog->setCaption(kCaption);
    JvProgressDialog->setText(QString::fromUtf8("Hole benötigte Dateien, bitte warten ..."));
    JvProgressDialog->setCancelable(true);

    connect(JvProgressDialog, &ProgressWindow::canceled, this, &TStart::cancelRecovery);
    ImMinimize->makeButton(QStringLiteral("Minimieren"));
    ImClose->makeButton(QString::fromUtf8("Schließen"));
    connect(ImClose, &PictureControl::clicked, this, &TStart::ImCloseClick);
    connect(ImMinimize, &PictureControl::clicked, this, &TStart::ImMinimizeClick);
}

void TStart::FormCreate()
{
    hide();
    RunState &state = runState();
    const StartOptions options = parseStartOptions(m_arguments);
    state.RawMode = options.rawMode;
    state.Offline = options.offline;
    state.NeedsUpdate = false;
    placeCentred();
    Desktop::setProgramTitle(kCaption);

    const bool designAndLanguageUsable = designAndLanguageCheck();
    showStatus("CreatingFolders");
    createProgramFolders();
    handleEvents();
    if (!designAndLanguageUsable) {
        Recovery();
        return;
    }

    useCompleteDesign();
    dressWindow();
    showStatus("DeletingTempFiles");
    deleteTempFiles();
    // A new program that update.exe could not put in place, and that no accepted release vouches for.
    removeUnvouchedNewProgram();
    readInstalledVersions(*OpenDataIni(programPath(QStringLiteral("res/info.txt"))), state);
    checkConnection();
    if (!state.Offline)
        checkVersionAndLists();
    checkOfferedVersion();
    catalogue().LoadCatalogue([this](const char *key) { showStatus(key); });
    checkSkillPictures();
    installDesignFont();
    hide();
    Desktop::setProgramTitle(QStringLiteral("Brevant"));
    handleEvents();
    openWindows();
}

void TStart::placeCentred()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize area = screen->geometry().size();
    WindowMagnet::placeWindow(this, QPoint(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2));
}

// A custom design that lacks pictures of the map would end every start: the standard design,
// which the check has found complete, stands in for this run.
void TStart::useCompleteDesign()
{
    if (GetDesignPath() == standardDesignPath())
        return;
    const QList<QByteArray> missing = missingMapPictures(*backgroundFile(), GetDesignPath());
    if (missing.isEmpty())
        return;
    const QByteArray design = skinName();
    useStandardDesignForThisRun();
    Dialogs::error(incompleteDesignText(design, missing));
}

void TStart::dressWindow()
{
    dressControls(this, {ImBackground, ImClose, ImMinimize});
    ApplyStyleFont(LbStatus);
    show();
    handleEvents();
}

void TStart::checkConnection()
{
    showStatus("CheckInternet");
    if (awaitConnection(IsOnline, [this] { pauseForConnection(); }))
        return;
    runState().Offline = true;
    Dialogs::information(noConnectionText());
}

void TStart::checkVersionAndLists()
{
    showStatus("CheckUpdates");
    ReleaseFetch fetch(*HTTP);
    fetch.setAbandoned([this] { return m_closeRequested; });
    const ReleaseFetch::Answer answer =
        fetch.fetchVersionAnswer(versionCheckPath(runState().FullVersion, GetMachineId()));
    // A transfer the user ended by closing the window is no failure to report.
    if (m_closeRequested)
        throw Abandoned{};
    if (answer == ReleaseFetch::Answer::Unanswered) {
        Dialogs::information(noAnswerText());
        runState().Offline = true;
        return;
    }
    if (answer == ReleaseFetch::Answer::Unusable) {
        Dialogs::information(unusableAnswerText());
        return;
    }
    showStatus("CheckFiles");
    HTTP->setReadTimeout(kListReadTimeout);
    const PreviousCatalogue previous = PreviousCatalogue::remember();
    // The lists come as one set: all of them, or the old ones stay.
    const bool installed = fetch.fetchLists();
    HTTP->setReadTimeout(HttpClient::DefaultReadTimeout);
    if (m_closeRequested)
        throw Abandoned{};
    previous.keepIfReplaced();
    if (!installed)
        Dialogs::information(unusableAnswerText());
}

void TStart::checkOfferedVersion()
{
    // After the temporary files were deleted, only the version check can have left this file.
    const QString offeredPath = programPath(versionAnswerTarget());
    if (!fileExists(offeredPath))
        return;
    if (offeredVersionNeedsUpdate(*OpenDataIni(offeredPath), runState()))
        runState().NeedsUpdate = true;
}

void TStart::checkSkillPictures()
{
    showStatus("CheckFiles");
    if (countMissingSkillPictures() > 0)
        runState().NeedsUpdate = true;
}

void TStart::installDesignFont()
{
    showStatus("LoadingFonts");
    InstallFont(GetDesignPath() + fromAnsi(GetStyleFontFile()));
}

void TStart::openWindows()
{
    const StartWindows choice = chooseStartWindows(m_arguments, ListsLoaded(), runState().NeedsUpdate);
    TMain::setWindowOpener(&m_windows);
    m_main = std::make_unique<TMain>();
    m_main->show();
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
}

void TStart::Recovery()
{
    runState().Offline = true;
    if (!IsOnline()) {
        Dialogs::error(cannotRunText());
        return;
    }
    if (!Dialogs::errorOkCancel(recoveryOfferText()))
        return;

    HTTP->setReadTimeout(kListReadTimeout);
    // Without its files the program cannot run: the user hears which are missing and may try again.
    for (QStringList failed = fetchRecoveryFiles(); !failed.isEmpty(); failed = fetchRecoveryFiles()) {
        if (!Dialogs::errorRetryEnd(recoveryFailedText(failed)))
            return;
    }
    // update.exe waits until this program has ended and then starts it again.
    startUpdater();
}

void TStart::setRecoveryTimeLimit(int ms) { s_recoveryTimeLimitMs = ms > 0 ? ms : RecoveryTimeLimitMs; }

QStringList TStart::fetchRecoveryFiles()
{
    QStringList failed;
    m_recoveryCanceled = false;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, &TStart::cancelRecovery);
    limit.start(s_recoveryTimeLimitMs);
    JvProgressDialog->setPosition(0);
    JvProgressDialog->show();
    try {
        fetchRecoveryFilesInto(failed);
    } catch (const RecoveryCanceled &) {
        // The failure box names what is missing; the user may try again or end.
    }
    JvProgressDialog->hide();
    return failed;
}

void TStart::fetchRecoveryFilesInto(QStringList &failed)
{
    const auto fetch = [&](const ServiceFile &file, const DownloadCheck &check = {}) {
        if (m_recoveryCanceled || !download(file, check))
            failed << file.target;
        if (m_recoveryCanceled)
            throw RecoveryCanceled{};
    };
    // Design list, picture map and language file.
    const QList<ServiceFile> &lists = recoveryListFiles();
    const int progressAfterList[] = {10, 20, 40};
    Q_ASSERT(lists.size() == qsizetype(std::size(progressAfterList)));
    for (qsizetype i = 0; i < lists.size(); ++i) {
        fetch(lists[i], {{}, MaxListAnswerBytes});
        showRecoveryProgress(progressAfterList[i]);
    }
    const ServiceFile updater{recoveryUpdatePath(), updaterFileName()};
    fetch(updater);
    showRecoveryProgress(60);

    const auto graphics = OpenDataIni(programPath(QStringLiteral("res/graphics.txt")));
    for (const ServiceFile &file : missingDesignFiles(*graphics, "Design"))
        fetch(file);
    // Pictures the new picture map names beyond the design list (those just tried are not asked again).
    for (const ServiceFile &file : missingMapPictureFiles(*OpenDataIni(programPath(QStringLiteral("res/backgrounds.txt")))))
        if (!failed.contains(file.target))
            fetch(file);
    showRecoveryProgress(80);
    for (const ServiceFile &file : missingDesignFiles(*graphics, "Font"))
        fetch(file);
    showRecoveryProgress(100);
}

void TStart::cancelRecovery()
{
    m_recoveryCanceled = true;
    HTTP->abort();
}

void TStart::showRecoveryProgress(int percent)
{
    JvProgressDialog->setPosition(percent);
    handleEvents();
}

bool TStart::download(const ServiceFile &file, const DownloadCheck &check)
{
    const QString target = programPath(file.target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    const bool fetched = DownloadFile(target, file.path, ToolService, *HTTP, check);
    // A transfer the user ended by closing the window is no failure to report.
    if (m_closeRequested)
        throw Abandoned{};
    return fetched;
}

void TStart::showStatus(const char *key)
{
    LbStatus->setText(fromAnsi(GetText(key)));
    LbStatus->adjustSize();
    repaint();
    handleEvents();
}

void TStart::handleEvents()
{
    processPendingEvents();
    if (m_closeRequested)
        throw Abandoned{};
}

void TStart::pauseForConnection()
{
    QEventLoop wait;
    QTimer::singleShot(ConnectionRetryMs, &wait, &QEventLoop::quit);
    wait.exec();
    handleEvents();
}

void TStart::ImCloseClick()
{
    m_closeRequested = !m_started;
    hide();
    // A start-up that waits on the network ends now, not when the service answers.
    if (m_closeRequested)
        HTTP->abort();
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
        } else if (const QByteArray key = handOffMessageKey(decision); !key.isEmpty()) {
            Dialogs::message(fromAnsi(GetText(key)));
        }
    }
    Desktop::bringProgramToFront();
}

} // namespace bvt
