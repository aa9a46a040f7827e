#include "startup/core/StartupRun.h"

#include "data/Catalogue.h"
#include "data/DataFileNames.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/PreviousCatalogue.h"
#include "data/ProgramFiles.h"
#include "data/RunState.h"
#include "network/core/HttpClient.h"
#include "network/core/ReleaseFetch.h"
#include "network/core/ServicePaths.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "startup/core/StartupChecks.h"
#include "startup/core/StartupSequence.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <iterator>

namespace bvt {

namespace {

constexpr int kListReadTimeout = 10000;
int s_recoveryTimeLimitMs = StartupRun::RecoveryTimeLimitMs;

} // namespace

StartupRun::StartupRun(const QStringList &arguments, HttpClient &client, StartupRunHost &host)
    : m_arguments(arguments), m_client(client), m_host(host)
{}

void StartupRun::setRecoveryTimeLimit(int ms) { s_recoveryTimeLimitMs = ms > 0 ? ms : RecoveryTimeLimitMs; }

void StartupRun::end()
{
    m_endRequested = true;
    // A start-up that waits on the network ends now, not when the service answers.
    m_client.abort();
}

void StartupRun::cancelRecovery()
{
    m_recoveryCanceled = true;
    m_client.abort();
}

bool StartupRun::goOn()
{
    m_host.serviceEvents();
    return !m_endRequested;
}

bool StartupRun::step(const char *textKey)
{
    m_host.showStatus(textKey);
    return goOn();
}

StartupRun::Outcome StartupRun::run()
{
    RunState &state = runState();
    const StartOptions options = parseStartOptions(m_arguments);
    state.RawMode = options.rawMode;
    state.Offline = options.offline;
    state.NeedsUpdate = false;

    const bool designAndLanguageUsable = designAndLanguageCheck();
    if (!step("CreatingFolders"))
        return Outcome::Abandoned;
    createProgramFolders();
    if (!goOn())
        return Outcome::Abandoned;
    if (!designAndLanguageUsable)
        return recover();

    useCompleteDesign();
    m_host.showDressedWindow();
    if (!goOn() || !step("DeletingTempFiles"))
        return Outcome::Abandoned;
    deleteTempFiles();
    // A new program that update.exe could not put in place, and that no accepted release vouches for.
    removeUnvouchedNewProgram();
    readInstalledVersions(*OpenDataIni(programPath(files::InstalledVersions)), state);
    if (!checkConnection())
        return Outcome::Abandoned;
    if (!state.Offline && !checkVersionAndLists())
        return Outcome::Abandoned;
    checkOfferedVersion();
    bool ended = false;
    catalogue().LoadCatalogue([&](const char *key) { ended = !step(key) || ended; });
    if (ended || !checkSkillPictures() || !step("LoadingFonts"))
        return Outcome::Abandoned;
    m_host.installFont(GetDesignPath() + fromAnsi(GetStyleFontFile()));
    return Outcome::Ready;
}

// A custom design that lacks pictures of the map would end every start: the standard design,
// which the check has found complete, stands in for this run.
void StartupRun::useCompleteDesign()
{
    if (GetDesignPath() == standardDesignPath())
        return;
    const QList<QByteArray> missing = missingMapPictures(*backgroundFile(), GetDesignPath());
    if (missing.isEmpty())
        return;
    const QByteArray design = skinName();
    useStandardDesignForThisRun();
    m_host.warn(incompleteDesignText(design, missing));
}

bool StartupRun::checkConnection()
{
    if (!step("CheckInternet"))
        return false;
    // An ended start counts as connected so that the wait stops at once.
    if (awaitConnection([this] { return m_endRequested || IsOnline(); }, [this] { pauseForConnection(); }))
        return !m_endRequested;
    runState().Offline = true;
    m_host.inform(noConnectionText());
    return true;
}

void StartupRun::pauseForConnection()
{
    QEventLoop wait;
    QTimer::singleShot(ConnectionRetryMs, &wait, &QEventLoop::quit);
    wait.exec();
    m_host.serviceEvents();
}

bool StartupRun::checkVersionAndLists()
{
    if (!step("CheckUpdates"))
        return false;
    ReleaseFetch fetch(m_client);
    fetch.setAbandoned([this] { return m_endRequested; });
    const ReleaseFetch::Answer answer =
        fetch.fetchVersionAnswer(versionCheckPath(runState().FullVersion, GetMachineId()));
    // A transfer the user ended by closing the window is no failure to report.
    if (m_endRequested)
        return false;
    if (answer == ReleaseFetch::Answer::Unanswered) {
        m_host.inform(noAnswerText());
        runState().Offline = true;
        return true;
    }
    if (answer == ReleaseFetch::Answer::Unusable) {
        m_host.inform(unusableAnswerText());
        return true;
    }
    if (!step("CheckFiles"))
        return false;
    m_client.setReadTimeout(kListReadTimeout);
    const PreviousCatalogue previous = PreviousCatalogue::remember();
    // The lists come as one set: all of them, or the old ones stay.
    const bool installed = fetch.fetchLists();
    m_client.setReadTimeout(HttpClient::DefaultReadTimeout);
    if (m_endRequested)
        return false;
    previous.keepIfReplaced();
    if (!installed)
        m_host.inform(unusableAnswerText());
    return true;
}

void StartupRun::checkOfferedVersion()
{
    // After the temporary files were deleted, only the version check can have left this file.
    const QString offeredPath = programPath(versionAnswerTarget());
    if (!fileExists(offeredPath))
        return;
    if (offeredVersionNeedsUpdate(*OpenDataIni(offeredPath), runState()))
        runState().NeedsUpdate = true;
}

bool StartupRun::checkSkillPictures()
{
    if (!step("CheckFiles"))
        return false;
    if (countMissingSkillPictures() > 0)
        runState().NeedsUpdate = true;
    return true;
}

StartupRun::Outcome StartupRun::recover()
{
    runState().Offline = true;
    if (!IsOnline()) {
        m_host.warn(cannotRunText());
        return Outcome::Ended;
    }
    if (!m_host.askOkCancel(recoveryOfferText()))
        return Outcome::Ended;

    m_client.setReadTimeout(kListReadTimeout);
    // Without its files the program cannot run: the user hears which are missing and may try again.
    for (QStringList failed = fetchRecoveryFiles(); !failed.isEmpty(); failed = fetchRecoveryFiles()) {
        if (m_endRequested)
            return Outcome::Abandoned;
        if (!m_host.askRetryEnd(recoveryFailedText(failed)))
            return Outcome::Ended;
    }
    if (m_endRequested)
        return Outcome::Abandoned;
    m_host.startUpdater();
    return Outcome::Ended;
}

QStringList StartupRun::fetchRecoveryFiles()
{
    QStringList failed;
    m_recoveryCanceled = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [this] { cancelRecovery(); });
    limit.start(s_recoveryTimeLimitMs);
    m_host.recoveryStarted();
    // Canceled, the failure box names what is missing; the user may try again or end.
    fetchRecoveryFilesInto(failed);
    m_host.recoveryEnded();
    return failed;
}

bool StartupRun::fetchRecoveryFilesInto(QStringList &failed)
{
    const auto fetch = [&](const ServiceFile &file, const DownloadCheck &check = {}) {
        if (m_recoveryCanceled || !download(file, check))
            failed << file.target;
        return !m_recoveryCanceled && !m_endRequested;
    };
    // Design list, picture map and language file.
    const QList<ServiceFile> &lists = recoveryListFiles();
    const int progressAfterList[] = {10, 20, 40};
    Q_ASSERT(lists.size() == qsizetype(std::size(progressAfterList)));
    for (qsizetype i = 0; i < lists.size(); ++i) {
        if (!fetch(lists[i], {{}, MaxListAnswerBytes}) || !showRecoveryProgress(progressAfterList[i]))
            return false;
    }
    const ServiceFile updater{recoveryUpdatePath(), updaterFileName()};
    if (!fetch(updater) || !showRecoveryProgress(60))
        return false;

    const auto graphics = OpenDataIni(programPath(files::GraphicsList));
    for (const ServiceFile &file : missingDesignFiles(*graphics, "Design"))
        if (!fetch(file))
            return false;
    // Pictures the new picture map names beyond the design list (those just tried are not asked again).
    for (const ServiceFile &file : missingMapPictureFiles(*OpenDataIni(programPath(files::BackgroundList))))
        if (!failed.contains(file.target) && !fetch(file))
            return false;
    if (!showRecoveryProgress(80))
        return false;
    for (const ServiceFile &file : missingDesignFiles(*graphics, "Font"))
        if (!fetch(file))
            return false;
    return showRecoveryProgress(100);
}

bool StartupRun::showRecoveryProgress(int percent)
{
    m_host.recoveryProgress(percent);
    // A cancel meanwhile is seen by the next download, which then counts as failed.
    return goOn();
}

bool StartupRun::download(const ServiceFile &file, const DownloadCheck &check)
{
    const QString target = programPath(file.target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    return DownloadFile(target, file.path, ToolService, m_client, check);
}

} // namespace bvt
