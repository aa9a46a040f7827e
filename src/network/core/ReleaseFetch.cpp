#include "network/core/ReleaseFetch.h"
#include "data/DataFileNames.h"

#include "data/Folders.h"
#include "data/IniFile.h"
#include "network/core/HttpClient.h"
#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "platform/core/SaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace bvt {

namespace {

// The version request carries a query; its file is the same for every query.
QString roleOf(const QString &servicePath) { return servicePath.section(QLatin1Char('?'), 0, 0); }

QString stagedAnswerPath() { return QString(files::StagedAnswer); }

QString stagedPath(const ServiceFile &list)
{
    return QString(files::TempFolder) + QLatin1Char('/') + QFileInfo(list.target).fileName();
}

// Entries 0 to count of a section are all there (count ≥ least).
bool entriesUpTo(const IniModel &model, QByteArrayView section, int32_t count, int32_t least)
{
    return count >= least && model.valueExists(section, "0") && model.valueExists(section, QByteArray::number(count));
}

bool readsAsSkills(const IniModel &m)
{
    const int32_t last = m.readInteger("Info", "0", -1);
    // The catalogue needs two rows; the last one must be whole up to its picture.
    return last >= 1 && m.sectionExists("0") && m.valueExists(QByteArray::number(last), "7");
}

bool readsAsAttributes(const IniModel &m)
{
    // One section per class, each with its count; the first class section stands for the rest.
    if (m.sectionCount() == 0)
        return false;
    const QByteArray first = m.sectionName(0);
    return entriesUpTo(m, first, m.readInteger(first, "Info", -1), 0);
}

bool readsAsGraphics(const IniModel &m)
{
    return entriesUpTo(m, "Design", m.readInteger("Design", "Info", -1), 0)
           && entriesUpTo(m, "Font", m.readInteger("Font", "Info", -1), 0);
}

std::optional<IniModel> stagedModel(const QString &relative)
{
    QFile file(programPath(relative));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxListAnswerBytes)
        return std::nullopt;
    IniModel model;
    // The service sends the scrambled form, also to a program in raw mode.
    loadScrambledBytes(model, file.readAll());
    return model;
}

bool readsAsVersionAnswer(const QString &staged)
{
    const auto model = stagedModel(staged);
    return model && readsAsListOf(versionAnswerTarget(), *model);
}

} // namespace

bool readsAsListOf(const QString &target, const IniModel &m)
{
    const QString name = QFileInfo(target).fileName();
    if (target == versionAnswerTarget())
        return m.sectionExists("Info");
    if (name == QLatin1String("skills.txt"))
        return readsAsSkills(m);
    if (name == QLatin1String("classes.txt"))
        return entriesUpTo(m, "Klassen", m.readInteger("Info", "0", -1), 1);
    if (name == QLatin1String("attributes.txt"))
        return readsAsAttributes(m);
    if (name == QLatin1String("chapters.txt"))
        return entriesUpTo(m, "Kapitel", m.readInteger("Info", "0", -1), 1);
    if (name == QLatin1String("graphics.txt"))
        return readsAsGraphics(m);
    if (name == QLatin1String("backgrounds.txt"))
        return m.valueExists("Backgrounds", "Hello");
    if (name == QLatin1String("languages.txt"))
        return m.valueExists("Info", "BVT");
    return false;
}

bool removeUnvouchedNewProgram()
{
    const QString fresh = programPath(newProgramFileName());
    if (!releaseChecksEnabled() || !QFileInfo::exists(fresh))
        return false;
    const auto accepted = keptManifest();
    const auto vouched = accepted ? accepted->file(programFilePath()) : std::nullopt;
    if (vouched && describeFile(fresh) == *vouched)
        return false;
    return QFile::remove(fresh);
}

ReleaseFetch::ReleaseFetch(HttpClient &client) : m_client(client) {}

bool ReleaseFetch::fetchManifest()
{
    if (!releaseChecksEnabled())
        return true;
    const QString address = GetToolsUrl() + releaseManifestPath();
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    if (!m_client.get(address, &text, nullptr, MaxManifestBytes) || abandoned()
        || !m_client.get(address + QStringLiteral(".sig"), &signature, nullptr, MaxSignatureBytes))
        return false;
    m_manifest = verifiedManifest(text.data(), signature.data());
    // An older release than the last one accepted is a rollback, or a replay of an old answer.
    if (!m_manifest || m_manifest->number < lastAcceptedRelease()) {
        m_manifest.reset();
        return false;
    }
    m_manifestText = text.data();
    m_manifestSignature = signature.data();
    return true;
}

ReleaseFetch::Answer ReleaseFetch::fetchVersionAnswer(const QString &servicePath)
{
    m_manifest.reset();
    const bool manifestAccepted = fetchManifest();
    if (abandoned())
        return Answer::Unanswered;
    const QString target = versionAnswerTarget();
    std::optional<ReleaseFile> expected;
    if (m_manifest)
        expected = m_manifest->file(roleOf(servicePath));
    // Staged beside it: an answer that fails leaves the one before in place.
    const QString staged = stagedAnswerPath();
    const qint64 limit = expected ? expected->size : MaxListAnswerBytes;
    if (!DownloadFile(programPath(staged), servicePath, ToolService, m_client, {{}, limit})) {
        discardStaged(staged);
        return Answer::Unanswered;
    }
    // It came; whether it is the answer of the signed release is another question.
    // The signed release vouches for its answer, which may be empty (every key at its default);
    // without release checks it must at least read as a version answer.
    const bool matches = releaseChecksEnabled() ? expected && describeFile(programPath(staged)) == *expected
                                                : readsAsVersionAnswer(staged);
    QString error;
    if (manifestAccepted && matches && moveFileInPlace(programPath(staged), programPath(target), &error))
        return Answer::Answered;
    discardStaged(staged);
    return Answer::Unusable;
}

bool ReleaseFetch::abandoned() const { return m_abandoned && m_abandoned(); }

void ReleaseFetch::discardStaged(const QString &staged)
{
    QFile::remove(programPath(staged));
    QFile::remove(programPath(files::DownloadBuffer));
}

bool ReleaseFetch::fetchChecked(const QString &servicePath, const QString &role, const QString &staged,
                                const QString &kind)
{
    std::optional<ReleaseFile> expected;
    if (m_manifest) {
        expected = m_manifest->file(role);
        if (!expected)
            return false;
    }
    if (!DownloadFile(programPath(staged), servicePath, ToolService, m_client, {{}, MaxListAnswerBytes, expected}))
        return false;
    const auto model = stagedModel(staged);
    return model && readsAsListOf(kind, *model);
}

bool ReleaseFetch::listsInstalled() const
{
    if (!m_manifest)
        return !releaseChecksEnabled();
    for (const ServiceFile &list : listFiles()) {
        const auto expected = m_manifest->file(list.path);
        if (!expected || describeFile(programPath(list.target)) != *expected)
            return false;
    }
    return true;
}

bool ReleaseFetch::fetchLists()
{
    bool allPassed = true;
    // Every list is asked for, as before, also after one has failed.
    for (const ServiceFile &list : listFiles())
        allPassed = !abandoned() && fetchChecked(list.path, list.path, stagedPath(list), list.target) && allPassed;
    if (allPassed) {
        QString error;
        for (const ServiceFile &list : listFiles())
            allPassed = moveFileInPlace(programPath(stagedPath(list)), programPath(list.target), &error) && allPassed;
    }
    for (const ServiceFile &list : listFiles())
        QFile::remove(programPath(stagedPath(list)));
    if (!allPassed) {
        dropVersionAnswer();
        return false;
    }
    keepManifest();
    return true;
}

bool ReleaseFetch::keepManifest() const
{
    if (!m_manifest)
        return true;
    QString error;
    if (!writeFileAtomically(keptManifestPath(), m_manifestText, &error)
        || !writeFileAtomically(keptSignaturePath(), m_manifestSignature, &error))
        return false;
    if (m_manifest->number > lastAcceptedRelease())
        recordAcceptedRelease(m_manifest->number);
    return true;
}

void ReleaseFetch::dropVersionAnswer()
{
    QFile::remove(programPath(versionAnswerTarget()));
    QFile::remove(programPath(files::DownloadBuffer));
}

} // namespace bvt
