#include "network/core/UpdateRun.h"
#include "data/DataFileNames.h"

#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/ProgramFiles.h"
#include "data/RunState.h"
#include "network/core/HttpClient.h"
#include "network/core/ReleaseFetch.h"
#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "network/core/UpdateRunObserver.h"
#include "platform/core/SaveFile.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"

#include <QDir>
#include <QFileInfo>

namespace bvt {

namespace {

// The program file in the program folder whose checksum the version answer gives.
const QString kProgramFile = QStringLiteral("BVT.exe");
const QString kInstalledState = QString(files::InstalledVersions);

} // namespace

UpdateRun::UpdateRun(HttpClient &client, UpdateRunObserver &observer, ReleaseFetch *release)
    : m_client(client), m_observer(observer), m_release(release)
{}

QString UpdateRun::pendingInstalledState() { return QString(files::PendingInstalledVersions); }

UpdateRun::Outcome UpdateRun::run()
{
    m_failed = 0;
    m_written.clear();
    m_newProgramFetched = false;
    // The run records the version of the lists it walks: they must be those of the offered release.
    if (!listsOfRelease())
        ++m_failed;

    UpdatePlan plan;
    {
        const auto skills = OpenDataIni(programPath(files::SkillList));
        const auto graphics = OpenDataIni(programPath(files::GraphicsList));
        plan = readUpdatePlan(*skills, *graphics);
    }
    m_progress = UpdateProgress(plan.total());

    m_client.setReadTimeout(PictureReadTimeout);
    m_observer.phaseStarted("LoadingImageList");
    walkList(plan.pictures, QString(files::SkillPictureFolder), skillPicturePath, SkillDatabase, false);

    m_client.setReadTimeout(HttpClient::DefaultReadTimeout);
    m_observer.phaseStarted("LoadingDesignList");
    walkList(plan.fonts, QString(files::StandardDesignFolder), designFilePath, ToolService, false);
    walkList(plan.designs, QString(files::StandardDesignFolder), designFilePath, ToolService, false);
    walkList(plan.customs, QString(files::CustomDesignFolder), customFilePath, ToolService, true);

    fetchProgramFiles();

    if (!answerOfRelease())
        ++m_failed;
    // Files that failed are tried again: the offered version becomes the installed one only when
    // every file is in place and on disk.
    if (m_failed == 0 && !writesMadeDurable())
        ++m_failed;
    Outcome outcome;
    outcome.failed = m_failed;
    if (m_failed == 0)
        recordInstalledState(outcome);
    return outcome;
}

void UpdateRun::fetchProgramFiles()
{
    QByteArray updateHash;
    QByteArray fullHash;
    {
        const auto answer = OpenDataIni(programPath(versionAnswerTarget()));
        updateHash = answer->ReadString("Info", "UpdateHash", "");
        fullHash = answer->ReadString("Info", "FullHash", "");
    }
    m_observer.fileStarted(updaterFileName());
    if (GetFileMD5(programPath(updaterFileName())) != updateHash) {
        bool refused = false;
        const auto release = vouchedProgram(updaterProgramPath(), &refused);
        if (refused)
            ++m_failed;
        else
            fetch(programPath(updaterFileName()), updateHash, updaterProgramPath(), ToolService, release);
    }
    endSteps(1);
    // The running program is not touched: update.exe puts BVT2.exe in its place.
    m_observer.fileStarted(kProgramFile);
    if (GetFileMD5(programPath(kProgramFile)) != fullHash) {
        bool refused = false;
        const auto release = vouchedProgram(programFilePath(), &refused);
        if (refused)
            ++m_failed;
        else
            m_newProgramFetched =
                fetch(programPath(newProgramFileName()), fullHash, programFilePath(), ToolService, release);
    }
    endSteps(1);
}

void UpdateRun::walkList(const ListWalk &list, const QString &folder, QString (*servicePath)(const QByteArray &),
                         int base, bool createFolders)
{
    int64_t next = 0;
    for (const ListEntry &entry : list.entries) {
        // Entries missing from the file read as empty names: nothing to fetch.
        endSteps(entry.index - next);
        next = entry.index + 1;
        // A name that would leave its folder names no file; its step counts all the same.
        if (isSafeRelativePath(entry.name)) {
            const QString relative = folder + fromAnsi(entry.name);
            const QString target = programPath(relative);
            m_observer.fileStarted(relative);
            if (createFolders)
                QDir().mkpath(QFileInfo(target).absolutePath());
            fetchIfChanged(target, entry.checksum, servicePath(entry.name), base);
        }
        endSteps(1);
    }
    endSteps(list.steps - next);
}

void UpdateRun::fetchIfChanged(const QString &target, const QByteArray &checksum, const QString &servicePath, int base)
{
    if (GetFileMD5(target) != checksum)
        fetch(target, checksum, servicePath, base);
}

// A file that is not fetched, is rejected (checksum, signature) or cannot be put in place keeps
// the old one and counts as failed.
bool UpdateRun::fetch(const QString &target, const QByteArray &checksum, const QString &servicePath, int base,
                      const std::optional<ReleaseFile> &release)
{
    const bool fetched = DownloadFile(target, servicePath, base, m_client, {checksum, HttpClient::AnySize, release});
    const bool inPlace = fetched && (checksum.isEmpty() ? fileExists(target) : GetFileMD5(target) == checksum);
    if (!inPlace) {
        ++m_failed;
        return false;
    }
    m_written.insert(QFileInfo(target).absolutePath());
    return true;
}

std::optional<ReleaseFile> UpdateRun::vouchedProgram(const QString &role, bool *refused) const
{
    *refused = false;
    if (!releaseChecksEnabled())
        return std::nullopt;
    const auto release = m_release && m_release->manifest() ? m_release->manifest()->file(role) : std::nullopt;
    *refused = !release;
    return release;
}

bool UpdateRun::answerOfRelease() const
{
    const QString answer = programPath(versionAnswerTarget());
    if (!releaseChecksEnabled() || runState().RawMode || !fileExists(answer))
        return true;
    const auto expected =
        m_release && m_release->manifest() ? m_release->manifest()->file(versionPath()) : std::nullopt;
    return expected && describeFile(answer) == *expected;
}

bool UpdateRun::listsOfRelease()
{
    // Raw mode keeps the lists as plain text, whose bytes no release names.
    if (!releaseChecksEnabled() || runState().RawMode)
        return true;
    if (!m_release || !m_release->manifest())
        return false;
    // Lists installed as one set with this very release, or matching it byte for byte.
    const auto kept = keptManifest();
    if ((kept && kept->number == m_release->manifest()->number) || m_release->listsInstalled())
        return true;
    m_observer.fileStarted(QStringLiteral("res/"));
    return m_release->fetchLists();
}

bool UpdateRun::writesMadeDurable()
{
    QStringList folders = m_written.values();
    folders << programFolder();
    QString error;
    return makeWritesDurable(folders, &error);
}

void UpdateRun::endSteps(int64_t steps)
{
    if (steps <= 0)
        return;
    m_progress.advance(steps);
    m_observer.stepsDone(m_progress);
}

void UpdateRun::recordInstalledState(Outcome &outcome)
{
    const QString answer = programPath(versionAnswerTarget());
    if (!fileExists(answer)) {
        outcome.versionAnswerMissing = true;
        return;
    }
    if (m_release && !m_release->keepManifest())
        return;
    // A new program is not in place before update.exe has renamed it: the version waits for that.
    const QString target = programPath(m_newProgramFetched ? pendingInstalledState() : kInstalledState);
    outcome.recorded = ReplaceFile(answer, target, 1) && !m_newProgramFetched;
}

} // namespace bvt
