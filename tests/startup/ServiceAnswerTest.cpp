// The start-up's version answer and lists as one checked set: a captive portal, a cut answer, an
// error page, a release older than the last one accepted and a program file no release vouches
// for leave the program folder as it was, and the start goes on with the old catalogue.
#include "StartTestFixture.h"

#include "Signing.h"

#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/RunState.h"
#include "mainwindow/gui/mMain.h"
#include "network/core/ReleaseManifest.h"
#include "startup/core/StartupSequence.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace bvt;
using bvt::tool::ServerFault;

namespace {

using Snapshot = std::map<QString, QByteArray>;

// Adds a byte-exact snapshot of the program folder and readers of the sample service's files.
// expectStartWithOldSet is the shared check that a refused answer changed nothing.
class ServiceAnswer : public test::StartTest {
protected:
    // Every file of the program folder with its bytes.
    Snapshot snapshot() const
    {
        // Maps each file's path, relative to the program folder, to its bytes, so == between two
        // snapshots catches added, removed and changed files.
        Snapshot files;
        const QDir root(folder.path());
        // Hidden and system files in every subfolder are walked, so a leftover staging file
        // anywhere counts as a change.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that cannot be read is recorded as "?", so it still takes a place in the map.
            files[root.relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
        }
        return files;
    }

    // Returns the bytes of a file in the sample service's tree, or an empty array when it cannot
    // be opened.
    static QByteArray servedBytes(const QString &relative)
    {
        QFile file(served(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Returns the release number of the served manifest, or -1 when it does not parse. Tests
    // assert it is above zero before relying on it.
    static qint64 servedRelease()
    {
        const auto manifest = ReleaseManifest::parse(servedBytes(QStringLiteral("bvt/updates/release.txt")));
        return manifest ? manifest->number : -1;
    }

    // Starts, expects the main window with the old catalogue and the message that the answer was unusable.
    void expectStartWithOldSet(const Snapshot &before)
    {
        const auto start = startProgram();
        ASSERT_TRUE(start->started());
        // Exactly one box is expected, with the unusable-answer text. Any further box fails the
        // comparison.
        EXPECT_EQ(boxTexts(), QStringList{unusableAnswerText()});
        EXPECT_TRUE(ListsLoaded());
        // A row count equal to the packed installation's skills shows the old list is the one
        // loaded.
        EXPECT_EQ(catalogue().rowCount(), packed().skills);
        // No update is asked for and no updater window opens after a refused answer.
        EXPECT_FALSE(runState().NeedsUpdate);
        EXPECT_TRUE(opened.isEmpty());
        const Snapshot after = snapshot();
        EXPECT_EQ(after, before) << "the program folder changed";
    }
};

} // namespace

TEST_F(ServiceAnswer, AnHonestAnswerIsInstalledWithItsRelease)
{
    installProgram();
    const auto start = startProgram();
    ASSERT_TRUE(start->started());
    EXPECT_TRUE(Dialogs::shown().isEmpty()) << boxTexts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_GT(servedRelease(), 0);
    // The manifest comes first, then every request as before.
    EXPECT_EQ(requested().value(0), releaseManifestPath());
    EXPECT_EQ(requested().value(1), releaseManifestPath() + QStringLiteral(".sig"));
    // The accepted manifest is kept in res/release.txt and its number recorded as the last
    // accepted. AReleaseOlderThanTheLastAcceptedIsRefused builds on that record.
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/release.txt")),
              servedBytes(QStringLiteral("bvt/updates/release.txt")));
    EXPECT_EQ(lastAcceptedRelease(), servedRelease());
    // Each list lands at its target with exactly the served bytes.
    for (const ServiceFile &list : listFiles())
        EXPECT_EQ(folder.readRaw(list.target), servedBytes(QStringLiteral("bvt/") + list.path))
            << list.target.toStdString();
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/info.txt")));
    // Nothing of the staging is left.
    EXPECT_EQ(QDir(folder.path(QStringLiteral("tmp"))).entryList(QDir::Files), QStringList{QStringLiteral("info.txt")});
}

TEST_F(ServiceAnswer, ACaptivePortalLeavesTheFolderAsItWas)
{
    // A network that answers every request with 200 and its own page.
    QTemporaryDir portalTree;
    ASSERT_TRUE(portalTree.isValid());
    // The page is written under every path the start asks for, so each request is answered with
    // 200 and the wrong body.
    const QByteArray page = "<!DOCTYPE html><html><body><h1>Willkommen im Hotel-WLAN</h1>"
                            "<form action=\"/login\">Zimmernummer: <input name=\"room\"></form></body></html>";
    QStringList paths = {releaseManifestPath(), releaseManifestPath() + QStringLiteral(".sig"),
                         QStringLiteral("updates/version.php")};
    for (const ServiceFile &list : listFiles())
        paths << list.path;
    for (const QString &path : paths) {
        const QString file = portalTree.filePath(QStringLiteral("bvt/") + path);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(page);
    }
    // A second sample server serves the portal tree, and BVT_TOOLS_URL points the start at it
    // while `tools` lives. The default server stays untouched.
    tool::SampleServer portal(portalTree.path());
    portal.setLogToStderr(false);
    ASSERT_TRUE(portal.listen());
    test::ScopedEnv tools("BVT_TOOLS_URL", portal.baseUrl() + QStringLiteral("bvt/"));

    installProgram();
    const Snapshot before = snapshot();
    expectStartWithOldSet(before);
    // The portal was asked, so the refusal comes from the answers' content and not from a missing
    // connection. That is why Offline stays false, unlike in AnErrorPageForEveryRequestIsNoAnswer.
    EXPECT_FALSE(portal.requests().isEmpty());
    EXPECT_FALSE(runState().Offline);
}

TEST_F(ServiceAnswer, CutAnswersAndErrorPagesLeaveTheFolderAsItWas)
{
    // Each case breaks one request. The cut answers send no length and close after a byte count,
    // so only the short body shows that something is missing.
    const struct {
        const char *what;
        QByteArray path;
        ServerFault fault;
    } cases[] = {
        {"version answer cut short without a length", "/bvt/updates/version.php",
         ServerFault::withoutLength() + ServerFault::closingAfter(40)},
        {"list cut short without a length", "/bvt/updates/skilllist.php",
         ServerFault::withoutLength() + ServerFault::closingAfter(1000)},
        {"last list cut short without a length", "/bvt/updates/languagelist.php",
         ServerFault::withoutLength() + ServerFault::closingAfter(200)},
        {"list answered with an error page", "/bvt/updates/graphiclist.php", ServerFault::answering(500)},
        {"list not found", "/bvt/updates/campaignlist.php", ServerFault::answering(404)},
        {"manifest not found", "/bvt/updates/release.txt", ServerFault::answering(404)},
        {"manifest signature cut short", "/bvt/updates/release.txt.sig",
         ServerFault::withoutLength() + ServerFault::closingAfter(20)},
    };
    installProgram();
    // One installation and one snapshot serve all cases. Each start must leave the folder as
    // installed, so every case begins from the same state.
    const Snapshot before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Records from the previous case are cleared, and only this case's fault is set.
        seams::clearRecords();
        server().clearFaults();
        server().setFault(c.path, c.fault);
        expectStartWithOldSet(before);
    }
}

TEST_F(ServiceAnswer, ASignedReleaseWhoseListIsNoListOfItsKindLeavesTheFolderAsItWas)
{
    // A publish gone wrong: the release is signed and names size and hash of what it serves, but
    // one of its lists does not read as a list of its kind. Size and hash pass; the reading check
    // alone refuses the set.
    QByteArray secretKey;
    QString error;
    ASSERT_TRUE(tool::loadSecretKey(QStringLiteral(BVT_DEMO_KEY_DIR), &secretKey, &error)) << error.toStdString();
    // Removes key 7 from the section named by Info/0's value. Going by the case's name, this
    // leaves the last row incomplete.
    const QByteArray skillsWithoutTheirLastPicture = [] {
        IniModel skills;
        loadScrambledBytes(skills, servedBytes(QStringLiteral("bvt/updates/skilllist.php")));
        skills.deleteKey(QByteArray::number(skills.readInteger("Info", "0", 0)), "7");
        return scrambledBytes(skills);
    }();
    const struct {
        const char *what;
        const char *path;
        QByteArray bytes;
    } cases[] = {
        {"an HTML page as the skill list", "updates/skilllist.php",
         "<!DOCTYPE html><html><body>Anmeldung</body></html>"},
        {"a skill list whose last row is not whole", "updates/skilllist.php", skillsWithoutTheirLastPicture},
        {"a class list without its classes", "updates/professionlist.php", scrambledBytes([] {
             // A class list that has only its Info section.
             IniModel classes;
             classes.loadPlainText("[Info]\n0=9\n");
             return classes;
         }())},
    };
    installProgram();
    const Snapshot before = snapshot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir release;
        ASSERT_TRUE(release.isValid());
        // Copies the whole served bvt tree into a fresh release folder for each case, so the
        // default service stays unchanged.
        QDirIterator it(served(QStringLiteral("bvt")), QDir::Files, QDirIterator::Subdirectories);
        const QDir from(served(QString()));
        while (it.hasNext()) {
            const QString path = it.next();
            const QString to = release.filePath(from.relativeFilePath(path));
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(path, to));
        }
        // Overwrites one file of the copied release. An ASSERT failing inside the lambda only
        // leaves the lambda.
        const auto write = [&](const QString &relative, const QByteArray &bytes) {
            QFile out(release.filePath(QStringLiteral("bvt/") + relative));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        };
        write(QLatin1String(c.path), c.bytes);
        auto manifest = ReleaseManifest::parse(servedBytes(QStringLiteral("bvt/updates/release.txt")));
        ASSERT_TRUE(manifest.has_value());
        // The replaced file must already be listed in the manifest, so the insert overwrites its
        // entry instead of adding one.
        ASSERT_TRUE(manifest->file(QLatin1String(c.path)).has_value());
        manifest->files.insert(QLatin1String(c.path), ReleaseFile{c.bytes.size(), sha256Hex(c.bytes)});
        write(releaseManifestPath(), manifest->text());
        // The manifest's new text is signed again with the demo key, since changing an entry no
        // longer matches the served signature.
        write(releaseManifestPath() + QStringLiteral(".sig"), tool::signDetached(manifest->text(), secretKey));
        tool::SampleServer service(release.path());
        service.setLogToStderr(false);
        ASSERT_TRUE(service.listen());
        test::ScopedEnv tools("BVT_TOOLS_URL", service.baseUrl() + QStringLiteral("bvt/"));
        seams::clearRecords();
        expectStartWithOldSet(before);
        // Three requests is what a start makes when it fetches no list, as in
        // AReleaseOlderThanTheLastAcceptedIsRefused. More than three shows the lists were
        // downloaded before the refusal.
        EXPECT_TRUE(service.requests().size() > 3) << "the lists were not asked for";
    }
}

TEST_F(ServiceAnswer, AnErrorPageForEveryRequestIsNoAnswer)
{
    installProgram();
    const Snapshot before = snapshot();
    // The manifest, its signature and the version answer all get 503. Unlike unusable content,
    // this counts as no answer: the start goes on offline with the lists loaded.
    for (const char *path : {"/bvt/updates/release.txt", "/bvt/updates/release.txt.sig", "/bvt/updates/version.php"})
        server().setFault(path, ServerFault::answering(503));
    const auto start = startProgram();
    ASSERT_TRUE(start->started());
    EXPECT_EQ(boxTexts(), QStringList{noAnswerText()});
    EXPECT_TRUE(runState().Offline);
    EXPECT_TRUE(ListsLoaded());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ServiceAnswer, AReleaseOlderThanTheLastAcceptedIsRefused)
{
    installProgram();
    ASSERT_GT(servedRelease(), 0);
    // Creates the settings file's folder before a release one above the served one is recorded as
    // accepted.
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    recordAcceptedRelease(servedRelease() + 1);
    const Snapshot before = snapshot();
    expectStartWithOldSet(before);
    // The refused start leaves the recorded number as it was, not lowered to the served one.
    EXPECT_EQ(lastAcceptedRelease(), servedRelease() + 1);
    // Only the manifest and the version answer were asked for: no list of the old release.
    EXPECT_EQ(requested().size(), 3);
}

TEST_F(ServiceAnswer, ANewProgramNoAcceptedReleaseVouchesForIsRemovedAtStart)
{
    installProgram();
    // The accepted release as a start leaves it.
    folder.writeRaw(QStringLiteral("res/release.txt"), servedBytes(QStringLiteral("bvt/updates/release.txt")));
    folder.writeRaw(QStringLiteral("res/release.sig"), servedBytes(QStringLiteral("bvt/updates/release.txt.sig")));
    const struct {
        const char *what;
        QByteArray bytes;
        bool kept;
    } cases[] = {
        {"the release's program", servedBytes(QStringLiteral("bvt/programm/BVT.exe")), true},
        {"update.exe in the place of the program", servedBytes(QStringLiteral("bvt/programm/update.exe")), false},
        {"another program", "#!/bin/sh\necho old\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        // Each case puts different bytes in BVT2.exe, and an offline start decides whether to keep
        // it.
        folder.writeRaw(QStringLiteral("BVT2.exe"), c.bytes);
        const auto start = startProgram({QStringLiteral("-offline")});
        ASSERT_TRUE(start->started());
        // Only the release's own program is kept. The bytes of update.exe are served by the same
        // release, yet they are refused in the program's place.
        EXPECT_EQ(folder.exists(QStringLiteral("BVT2.exe")), c.kept);
    }
}
