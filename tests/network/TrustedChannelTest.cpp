// The update channel against a dishonest service: every attack class with a real server on
// loopback. Arbitrary installation (a file whose hash the signed release does not name), wrong
// role (a signed update.exe offered as the program), rollback and replay (an older release),
// mix-and-match (lists of one release, answer of another), endless data, slow retrieval; and the
// offered version recorded only when the files it names are in place.
#include "UpdateFixture.h"

#include "Signing.h"
#include "network/core/HttpClient.h"
#include "network/core/ReleaseFetch.h"
#include "network/core/ReleaseManifest.h"
#include "network/core/UpdateRun.h"
#include "network/core/UpdateRunObserver.h"
#include "platform/gui/PictureControl.h"
#include "support/MissingTool.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>

#include <functional>

using namespace bvt;
using bvt::tool::ServerFault;

namespace {

const QString kNoConnection = QString::fromUtf8(
    "Es konnte keine Verbindung zum felsgrund Server hergestellt werden.\nBitte versuchen Sie es später erneut.");

// What a run reports, for runs without a window.
class RecordingObserver final : public UpdateRunObserver {
public:
    void phaseStarted(const char *textKey) override { phases << QString::fromLatin1(textKey); }
    void fileStarted(const QString &relative) override { files << relative; }
    void stepsDone(const UpdateProgress &progress) override
    {
        lastDone = progress.done();
        total = progress.total();
    }
    QStringList phases;
    QStringList files;
    int64_t lastDone = 0;
    int64_t total = 0;
};

class TrustedChannel : public test::UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        ASSERT_TRUE(tool::loadSecretKey(QStringLiteral(BVT_DEMO_KEY_DIR), &m_secretKey, &error)) << error.toStdString();
    }

    void skipWithoutPrograms()
    {
        if (!withPrograms())
            BVT_SKIP_OR_FAIL("BVT_BUILD_DIR does not hold BVT.exe and update.exe");
    }

    // Serves bytes with a valid signature of the maker beside them.
    void serveSigned(const QString &relative, const QByteArray &bytes) const
    {
        serve(relative, bytes);
        serve(relative + QStringLiteral(".sig"), tool::signDetached(bytes, m_secretKey));
    }

    ReleaseManifest servedManifest() const
    {
        const auto manifest = ReleaseManifest::parse(served(QStringLiteral("bvt/updates/release.txt")));
        EXPECT_TRUE(manifest.has_value());
        return manifest.value_or(ReleaseManifest{});
    }

    // A release the maker signed, changed from the served one.
    void publishRelease(const std::function<void(ReleaseManifest &)> &change) const
    {
        ReleaseManifest manifest = servedManifest();
        change(manifest);
        serveSigned(QStringLiteral("bvt/updates/release.txt"), manifest.text());
    }

    // A served data file changed and published in the manifest as well (a new release).
    void publishChangedList(const QString &relative, const std::function<void(TMemIniFile &)> &change)
    {
        auto list = servedData(relative);
        change(*list);
        list->UpdateFile();
        const QByteArray bytes = served(relative);
        publishRelease([&](ReleaseManifest &m) {
            m.files.insert(relative.mid(4), ReleaseFile{bytes.size(), sha256Hex(bytes)});
            ++m.number;
        });
    }

    void removeOnePicture()
    {
        const auto skills = programList(QStringLiteral("res/skills.txt"));
        m_picture = skills->ReadString("0", "7", "");
        ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/") + fromAnsi(m_picture))));
    }

    QByteArray m_secretKey;
    QByteArray m_picture;
};

} // namespace

TEST_F(TrustedChannel, TheRunWithoutAWindowReportsItsStepsAndRecordsTheRelease)
{
    removeOnePicture();
    // No program files offered that differ: the version is recorded at once.
    if (withPrograms()) {
        folder.writeRaw(QStringLiteral("update.exe"), served(QStringLiteral("bvt/programm/update.exe")));
        folder.writeRaw(QStringLiteral("BVT.exe"), served(QStringLiteral("bvt/programm/BVT.exe")));
    }
    HttpClient client;
    ReleaseFetch release(client);
    ASSERT_EQ(release.fetchVersionAnswer(versionPath()), ReleaseFetch::Answer::Answered);
    RecordingObserver observer;
    const UpdateRun::Outcome outcome = UpdateRun(client, observer, &release).run();
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_TRUE(outcome.recorded);
    EXPECT_EQ(observer.phases, (QStringList{QStringLiteral("LoadingImageList"), QStringLiteral("LoadingDesignList")}));
    EXPECT_EQ(observer.lastDone, observer.total);
    EXPECT_EQ(observer.files.value(observer.files.size() - 2), QStringLiteral("update.exe"));
    EXPECT_EQ(observer.files.last(), QStringLiteral("BVT.exe"));
    EXPECT_TRUE(folder.exists(QStringLiteral("gfx/skills/") + fromAnsi(m_picture)));
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), served(QStringLiteral("bvt/updates/version.php")));
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/release.txt")), served(QStringLiteral("bvt/updates/release.txt")));
    EXPECT_EQ(lastAcceptedRelease(), servedManifest().number);
}

TEST_F(TrustedChannel, EachListMustReadAsAListOfItsKind)
{
    // What a signed release could still get wrong: a page, or the right bytes under the wrong name.
    const QList<ServiceFile> lists = listFiles();
    const auto model = [](const QByteArray &scrambled) {
        IniModel m;
        loadScrambledBytes(m, scrambled);
        return m;
    };
    IniModel page;
    page.loadPlainText("<!DOCTYPE html><html><body>Anmeldung</body></html>");
    for (qsizetype i = 0; i < lists.size(); ++i) {
        const ServiceFile &list = lists[i];
        const ServiceFile &other = lists[(i + 1) % lists.size()];
        SCOPED_TRACE(list.target.toStdString());
        EXPECT_TRUE(readsAsListOf(list.target, model(served(QStringLiteral("bvt/") + list.path))));
        EXPECT_FALSE(readsAsListOf(list.target, page));
        EXPECT_FALSE(readsAsListOf(list.target, IniModel()));
        EXPECT_FALSE(readsAsListOf(list.target, model(served(QStringLiteral("bvt/") + other.path))))
            << "the list of " << other.target.toStdString();
    }
}

TEST_F(TrustedChannel, AProgramFileOfAnotherRoleOrHashIsNeverInstalled)
{
    skipWithoutPrograms();
    const QByteArray updater = served(QStringLiteral("bvt/programm/update.exe"));
    const QByteArray program = served(QStringLiteral("bvt/programm/BVT.exe"));
    const ReleaseManifest manifest = servedManifest();
    const struct {
        const char *what;
        QByteArray bytes;
    } offered[] = {
        {"the signed update.exe offered as the program", updater},
        {"a signed program of another build", program + QByteArray(16, '\0')},
    };
    HttpClient client;
    for (const auto &o : offered) {
        SCOPED_TRACE(o.what);
        serveSigned(QStringLiteral("bvt/programm/BVT.exe"), o.bytes);
        EXPECT_FALSE(DownloadFile(folder.path(QStringLiteral("BVT2.exe")), programFilePath(), ToolService, client,
                                  {{}, HttpClient::AnySize, manifest.file(programFilePath())}));
        EXPECT_FALSE(folder.exists(QStringLiteral("BVT2.exe")));
        EXPECT_LE(QFileInfo(folder.path(QStringLiteral("tmp/download.dat"))).size(), program.size());
    }
    // The service also changes the version answer to name the wrong program: the answer no longer
    // matches the signed release, the window reports it and nothing is due.
    serveSigned(QStringLiteral("bvt/programm/BVT.exe"), updater);
    auto answer = servedData(QStringLiteral("bvt/updates/version.php"));
    answer->WriteString("Info", "FullHash", QCryptographicHash::hash(updater, QCryptographicHash::Md5).toHex());
    answer->UpdateFile();
    const QByteArray installed = folder.readRaw(QStringLiteral("res/info.txt"));
    server->clearRequests();
    TUpdates *w = openUpdates();
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error), QStringList{kNoConnection});
    // Without an answer the design sets differ ("standard" against "nacht"): a run is offered,
    // which brings no program and records nothing it could not vouch for.
    ASSERT_TRUE(w->BtUpdate->isEnabled());
    test::sendClick(w->BtUpdate);
    EXPECT_FALSE(folder.exists(QStringLiteral("BVT2.exe")));
    EXPECT_FALSE(targetsSeen().contains("/bvt/programm/BVT.exe"));
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error), (QStringList{kNoConnection, failedFilesText(1)}));
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), installed);
}

TEST_F(TrustedChannel, AnOlderReleaseIsRefusedAndTheRunInstallsNothing)
{
    skipWithoutPrograms();
    removeOnePicture();
    recordAcceptedRelease(servedManifest().number + 1);
    folder.writeRaw(QStringLiteral("update.exe"), "old updater");
    const QByteArray installed = folder.readRaw(QStringLiteral("res/info.txt"));

    TUpdates *w = openUpdates();
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error), QStringList{kNoConnection});
    // The missing picture makes the update due all the same; the run brings it, but takes no
    // program file and records nothing without a release it may accept.
    ASSERT_TRUE(w->BtUpdate->isEnabled());
    test::sendClick(w->BtUpdate);
    EXPECT_TRUE(folder.exists(QStringLiteral("gfx/skills/") + fromAnsi(m_picture)));
    EXPECT_EQ(folder.readRaw(QStringLiteral("update.exe")), "old updater");
    EXPECT_FALSE(folder.exists(QStringLiteral("BVT2.exe")));
    EXPECT_FALSE(targetsSeen().contains("/bvt/programm/update.exe"));
    EXPECT_FALSE(targetsSeen().contains("/bvt/programm/BVT.exe"));
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), installed);
    EXPECT_FALSE(folder.exists(UpdateRun::pendingInstalledState()));
    EXPECT_EQ(lastAcceptedRelease(), servedManifest().number + 1);
}

TEST_F(TrustedChannel, AReplayedManifestWithAnotherSignatureIsRefused)
{
    // The served manifest with a changed number but the old signature.
    ReleaseManifest manifest = servedManifest();
    manifest.number += 5;
    serve(QStringLiteral("bvt/updates/release.txt"), manifest.text());
    HttpClient client;
    ReleaseFetch release(client);
    const QByteArray before = folder.readRaw(QStringLiteral("tmp/info.txt"));
    EXPECT_EQ(release.fetchVersionAnswer(versionPath()), ReleaseFetch::Answer::Unusable);
    EXPECT_FALSE(release.manifest().has_value());
    EXPECT_EQ(folder.readRaw(QStringLiteral("tmp/info.txt")), before);
}

TEST_F(TrustedChannel, TheRunWalksTheListsOfTheReleaseItRecords)
{
    // The service has a new release whose skill list changed; the program folder has the lists of
    // the release before. The run takes the new lists as one set before it walks them.
    publishChangedList(QStringLiteral("bvt/updates/skilllist.php"),
                       [](TMemIniFile &skills) { skills.WriteString("0", "0", "Neuer Name"); });
    removeOnePicture();
    HttpClient client;
    ReleaseFetch release(client);
    ASSERT_EQ(release.fetchVersionAnswer(versionPath()), ReleaseFetch::Answer::Answered);
    EXPECT_FALSE(release.listsInstalled());
    RecordingObserver observer;
    const UpdateRun::Outcome outcome = UpdateRun(client, observer, &release).run();
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/skills.txt")), served(QStringLiteral("bvt/updates/skilllist.php")));
    EXPECT_TRUE(release.listsInstalled());
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(lastAcceptedRelease(), servedManifest().number);
}

TEST_F(TrustedChannel, ListsThatMatchNoReleaseAreNotMixedIn)
{
    // A half-done publish: a new release whose skill list on the service is not the one it
    // names; the program folder has the lists of the release before, one of them changed.
    publishRelease([](ReleaseManifest &m) { ++m.number; });
    {
        auto skills = servedData(QStringLiteral("bvt/updates/skilllist.php"));
        skills->WriteString("0", "0", "Halb veröffentlicht");
        skills->UpdateFile();
    }
    {
        auto local = programList(QStringLiteral("res/chapters.txt"));
        local->WriteString("Kapitel", "0", "Alt");
        local->UpdateFile();
    }
    QMap<QString, QByteArray> before;
    for (const ServiceFile &list : listFiles())
        before[list.target] = folder.readRaw(list.target);
    removeOnePicture();
    TUpdates *w = openUpdates();
    ASSERT_TRUE(w->BtUpdate->isEnabled());
    const QByteArray installed = folder.readRaw(QStringLiteral("res/info.txt"));
    test::sendClick(w->BtUpdate);
    for (const ServiceFile &list : listFiles())
        EXPECT_EQ(folder.readRaw(list.target), before[list.target]) << list.target.toStdString();
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), installed);
    EXPECT_FALSE(folder.exists(UpdateRun::pendingInstalledState()));
    EXPECT_FALSE(boxTexts(Dialogs::Kind::Error).isEmpty());
}

TEST_F(TrustedChannel, EndlessDataStopsAtTheSizeTheReleaseNames)
{
    skipWithoutPrograms();
    const QByteArray program = served(QStringLiteral("bvt/programm/BVT.exe"));
    const ReleaseManifest manifest = servedManifest();
    // The program followed by far more than it is, sent without a length.
    serve(QStringLiteral("bvt/programm/BVT.exe"), program + QByteArray(64 * 1024 * 1024, 'x'));
    server->setFault("/bvt/programm/BVT.exe", ServerFault::withoutLength());
    HttpClient client;
    EXPECT_FALSE(DownloadFile(folder.path(QStringLiteral("BVT2.exe")), programFilePath(), ToolService, client,
                              {{}, HttpClient::AnySize, manifest.file(programFilePath())}));
    EXPECT_FALSE(folder.exists(QStringLiteral("BVT2.exe")));
    EXPECT_LE(QFileInfo(folder.path(QStringLiteral("tmp/download.dat"))).size(), program.size());

    // A manifest that never ends is refused at its limit.
    serve(QStringLiteral("bvt/updates/release.txt"), QByteArray(MaxManifestBytes + 1, '#'));
    ReleaseFetch release(client);
    EXPECT_EQ(release.fetchVersionAnswer(versionPath()), ReleaseFetch::Answer::Unusable);
}

TEST_F(TrustedChannel, SlowRetrievalFailsOnTheSpeedFloorAndTheOldFileStays)
{
    const QByteArray list = served(QStringLiteral("bvt/updates/version.php"));
    // Steady enough for the read time-out, far too slow for the floor.
    server->setFault("/bvt/updates/version.php", ServerFault::inPieces(1, 50));
    folder.writeRaw(QStringLiteral("tmp/info.txt"), "answer of the start");
    HttpClient client;
    client.setSpeedFloor(2000, 600);
    ReleaseFetch release(client);
    const QDeadlineTimer patience(list.size() * 50 / 2);
    EXPECT_EQ(release.fetchVersionAnswer(versionPath()), ReleaseFetch::Answer::Unanswered);
    EXPECT_FALSE(patience.hasExpired()) << "the slow answer was not cut off";
    EXPECT_EQ(folder.readRaw(QStringLiteral("tmp/info.txt")), "answer of the start");
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/download.dat")));
}

TEST_F(TrustedChannel, TheVersionOfANewProgramWaitsForUpdateExe)
{
    skipWithoutPrograms();
    folder.writeRaw(QStringLiteral("update.exe"), served(QStringLiteral("bvt/programm/update.exe")));
    folder.writeRaw(QStringLiteral("BVT.exe"), "the program before");
    runState().FullVersion = 0;
    const QByteArray installed = folder.readRaw(QStringLiteral("res/info.txt"));
    TUpdates *w = openUpdates();
    ASSERT_TRUE(w->BtUpdate->isEnabled());
    test::sendClick(w->BtUpdate);
    EXPECT_EQ(folder.readRaw(QStringLiteral("BVT2.exe")), served(QStringLiteral("bvt/programm/BVT.exe")));
    // Not yet installed: update.exe records it once BVT2.exe is BVT.exe.
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), installed);
    EXPECT_EQ(folder.readRaw(UpdateRun::pendingInstalledState()), served(QStringLiteral("bvt/updates/version.php")));
    EXPECT_TRUE(boxTexts(Dialogs::Kind::Error).isEmpty());
}
