// The update run against the sample service: what it fetches and what it leaves, its step count,
// the new installed state, the restart, and the window locked while it runs.
#include "UpdateFixture.h"

#include "app/core/WindowTracking.h"
#include "network/core/HttpClient.h"
#include "platform/gui/PictureControl.h"
#include "support/GuiTestTools.h"
#include "support/MissingTool.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>

using namespace bvt;
using bvt::tool::ServerFault;

namespace {

// The information box that a finished run shows before restarting; expectRestartRecorded expects
// it to be the only one.
const QString kRestartNotice = QStringLiteral("Das Programm wird nun neugestartet.");

// A list entry of the program folder's lists: where it lies and the checksum the list gives.
struct ListedFile {
    QString relative; // below the program folder
    // The target the sample service sees when the updater fetches this file.
    QByteArray request;
    // The MD5 text the list gives; it is compared directly with GetFileMD5 of the installed file.
    QByteArray checksum;
};

// Derives its expectations from the lists in the program folder, so the tests follow the demo data
// instead of fixed names.
class UpdateRun : public test::UpdateFixture {
protected:
    // Every listed file of res/skills.txt and res/graphics.txt with a name that stays in its folder.
    QList<ListedFile> listedFiles() const
    {
        QList<ListedFile> files;
        const auto skills = programList(QStringLiteral("res/skills.txt"));
        // Rows run from 0 to the count inclusive, as in the updater's walk; a row without key 7
        // gives an empty name.
        for (int r = 0; r <= skills->ReadInteger("Info", "0", 0); ++r) {
            const QByteArray row = QByteArray::number(r);
            const QByteArray name = skills->ReadString(row, "7", "");
            files << ListedFile{QStringLiteral("gfx/skills/") + fromAnsi(name), "/skilldb/images/skills/" + name,
                                skills->ReadString(row, "8", "")};
        }
        const auto graphics = programList(QStringLiteral("res/graphics.txt"));
        const struct {
            const char *section;
            const char *folder;
            const char *service;
        } sections[] = {{"Font", "gfx/design/", "/bvt/design/"},
                        {"Design", "gfx/design/", "/bvt/design/"},
                        {"Custom", "gfx/custom/", "/bvt/custom/"}};
        for (const auto &s : sections)
            for (int i = 0; i <= graphics->ReadInteger(s.section, "Info", 0); ++i) {
                const QByteArray key = QByteArray::number(i);
                const QByteArray name = graphics->ReadString(s.section, key, "");
                // Names that climb out of their folder are left out, so the entry planted with
                // "../../evil.jpg" does not become an expected file.
                if (name.contains(".."))
                    continue;
                files << ListedFile{QLatin1String(s.folder) + fromAnsi(name), s.service + name,
                                    graphics->ReadString(s.section, key + "H", "")};
            }
        return files;
    }

    // The different picture names of res/skills.txt in row order.
    QList<QByteArray> pictureNames() const
    {
        // Several rows can share one picture, so each name is kept once; a test that removes one
        // picture then expects exactly one request for it.
        QList<QByteArray> names;
        const auto skills = programList(QStringLiteral("res/skills.txt"));
        for (int r = 0; r <= skills->ReadInteger("Info", "0", 0); ++r) {
            const QByteArray name = skills->ReadString(QByteArray::number(r), "7", "");
            if (!names.contains(name))
                names << name;
        }
        return names;
    }

    QByteArray firstEntry(const char *section) const
    {
        // The name of entry 0 of a graphics section, or empty when it is absent.
        return programList(QStringLiteral("res/graphics.txt"))->ReadString(section, "0", "");
    }

    // (S + 1) + (F + 1) + (D + 1) + (C + 1) + 2 of the program folder's lists.
    qint64 expectedTotal() const
    {
        const auto skills = programList(QStringLiteral("res/skills.txt"));
        const auto graphics = programList(QStringLiteral("res/graphics.txt"));
        // The + 2 covers update.exe and BVT.exe; with counts 99, 0, 9 and 19 the total is 133.
        qint64 total = qint64(skills->ReadInteger("Info", "0", 0)) + 1 + 2;
        for (const char *section : {"Font", "Design", "Custom"})
            total += qint64(graphics->ReadInteger(section, "Info", 0)) + 1;
        return total;
    }

    // Gives the checksum in the same form as ListedFile::checksum, so the two compare directly.
    QByteArray md5(const QString &relative) const { return GetFileMD5(folder.path(relative)); }

    // Opens the updater, expects an update to be due and runs it.
    TUpdates *runUpdate()
    {
        TUpdates *w = openUpdates();
        // An enabled button means the updater judged an update due when it opened.
        EXPECT_TRUE(w->BtUpdate->isEnabled());
        // The tests read the results right after the click, so the whole run is expected to have
        // ended when sendClick returns.
        test::sendClick(w->BtUpdate);
        return w;
    }

    // Counts every request for the exact target, repeats included, across all runs since the
    // server started.
    int requestCount(const QByteArray &target) const { return int(targetsSeen().count(target)); }

    // The offered state as the run left it: installed at once, or, when it fetched a new program,
    // waiting for update.exe to put that in place.
    QByteArray recordedState() const
    {
        return folder.readRaw(folder.exists(QStringLiteral("BVT2.exe")) ? QStringLiteral("tmp/installed.txt")
                                                                        : QStringLiteral("res/info.txt"));
    }

    void expectRestartRecorded() const
    {
        EXPECT_EQ(boxTexts(Dialogs::Kind::Information), QStringList{kRestartNotice});
        const QList<Desktop::Record> &records = Desktop::records();
        // Exactly two records are expected, start then end; asserting the size first keeps the
        // index reads below within range.
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0].action, Desktop::Action::StartProgram);
        EXPECT_EQ(records[0].argument, folder.path(QStringLiteral("update.exe")));
        EXPECT_EQ(records[1].action, Desktop::Action::EndProgram);
        EXPECT_EQ(Desktop::programTitle(), QStringLiteral("Brevant updating..."));
    }

    void expectCountComplete(TUpdates *w, qint64 total) const
    {
        // A complete run shows total over total and a full bar.
        EXPECT_EQ(w->LbCount->text(), QStringLiteral("%1 / %1").arg(total));
        EXPECT_EQ(w->PbAllFiles->value(), 100);
    }

    void skipWithoutPrograms()
    {
        // These tests need real program files in the served tree, which only exist when the build
        // folder held both executables.
        if (!withPrograms())
            BVT_SKIP_OR_FAIL("BVT_BUILD_DIR does not hold BVT.exe and update.exe");
    }
};

} // namespace

TEST_F(UpdateRun, BringsEveryChangedFileInLineAndRestarts)
{
    skipWithoutPrograms();
    // Changes the run has to undo: a missing and a stale picture, a missing font, a stale design
    // file, no custom design at all, an old update.exe; BVT.exe is missing (the program runs under
    // another name), so BVT2.exe is fetched.
    const QList<QByteArray> pictures = pictureNames();
    // Two different pictures are needed, one to remove and one to make stale.
    ASSERT_GE(pictures.size(), 2);
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/") + fromAnsi(pictures[0]))));
    folder.writeRaw(QStringLiteral("gfx/skills/") + fromAnsi(pictures[1]), "stale");
    const QByteArray font = firstEntry("Font");
    // A design file that neither the main window nor the updater shows.
    const QByteArray design = "form_skills.jpg";
    const QList<ListedFile> listed = listedFiles();
    // The design file must be listed; otherwise its stale content would not be part of any run.
    ASSERT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [&](const ListedFile &f) { return f.request == "/bvt/design/" + design; }));
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/design/") + fromAnsi(font))));
    folder.writeRaw(QStringLiteral("gfx/design/") + fromAnsi(design), "stale");
    // Content that differs from the offered updater's hash, so update.exe is fetched.
    folder.writeRaw(QStringLiteral("update.exe"), "old updater");

    // Each program file is fetched together with its .sig file, from /bvt/programm/.
    QList<QByteArray> expected = {"/skilldb/images/skills/" + pictures[0],
                                  "/skilldb/images/skills/" + pictures[1],
                                  "/bvt/design/" + font,
                                  "/bvt/design/" + design,
                                  "/bvt/programm/update.exe",
                                  "/bvt/programm/update.exe.sig",
                                  "/bvt/programm/BVT.exe",
                                  "/bvt/programm/BVT.exe.sig"};
    bool nested = false;
    // No custom design exists in the program folder, so every custom file is expected to be
    // fetched.
    for (const ListedFile &f : listedFiles())
        if (f.relative.startsWith(QStringLiteral("gfx/custom/"))) {
            expected << f.request;
            // Four slashes, as in gfx/custom/a/b/c.jpg, mean a file two folders below the custom
            // folder.
            nested = nested || f.relative.count(QLatin1Char('/')) >= 4;
        }
    ASSERT_TRUE(nested) << "the demo's custom design has a file in a sub-folder";

    // A name in a list that would leave its folder.
    {
        auto graphics = programList(QStringLiteral("res/graphics.txt"));
        // The entry goes one past the old count and the count is raised to it, so the walk reaches
        // it; its checksum is non-empty, so it is not skipped as having none.
        const int last = graphics->ReadInteger("Custom", "Info", 0) + 1;
        graphics->WriteInteger("Custom", "Info", last);
        graphics->WriteString("Custom", QByteArray::number(last), "../../evil.jpg");
        graphics->WriteString("Custom", QByteArray::number(last) + "H", "0123456789abcdef0123456789abcdef");
        // Writes the changed list back to disk before the run reads it.
        graphics->UpdateFile();
    }

    TUpdates *w = runUpdate();

    QList<QByteArray> fetched = fileRequests();
    // Only the set of fetched files is checked; both sides are sorted so the fetch order does not
    // matter.
    std::sort(fetched.begin(), fetched.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fetched, expected);
    // Every listed file ends up with its list's checksum, whether or not it was changed before the
    // run.
    for (const ListedFile &f : listedFiles())
        EXPECT_EQ(md5(f.relative), f.checksum) << f.relative.toStdString();
    const auto offered = servedData(QStringLiteral("bvt/updates/version.php"));
    EXPECT_EQ(md5(QStringLiteral("update.exe")), offered->ReadString("Info", "UpdateHash", ""));
    // The new main program is put in place as BVT2.exe, and no BVT.exe is created.
    EXPECT_EQ(md5(QStringLiteral("BVT2.exe")), offered->ReadString("Info", "FullHash", ""));
    EXPECT_FALSE(folder.exists(QStringLiteral("BVT.exe")));
    // The entry that would leave its folder is not written, neither in the program folder nor
    // above it.
    EXPECT_FALSE(folder.exists(QStringLiteral("evil.jpg")));
    EXPECT_FALSE(folder.exists(QStringLiteral("../evil.jpg")));

    expectCountComplete(w, expectedTotal());
    // The label still shows the last step, the main program.
    EXPECT_EQ(w->LbFile->text(), QStringLiteral("BVT.exe"));
    EXPECT_EQ(w->HTTP->readTimeout(), 5000);
    // The offered state waits for update.exe, which records it once BVT2.exe is in place.
    EXPECT_EQ(folder.readRaw(QStringLiteral("tmp/installed.txt")), served(QStringLiteral("bvt/updates/version.php")));
    EXPECT_NE(folder.readRaw(QStringLiteral("res/info.txt")), served(QStringLiteral("bvt/updates/version.php")));
    // Neither the working copy of the version answer nor the download buffer is left behind.
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/info.txt")));
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/download.dat")));
    // The restart notice is the only box shown, so no error was reported.
    EXPECT_EQ(Dialogs::shown().size(), 1);
    expectRestartRecorded();
}

TEST_F(UpdateRun, ProgramFilesWithoutTheMakersSignatureAreNotPutInPlace)
{
    skipWithoutPrograms();
    // Both signature files are replaced with 64 zero bytes.
    serve(QStringLiteral("bvt/programm/update.exe.sig"), QByteArray(64, '\0'));
    serve(QStringLiteral("bvt/programm/BVT.exe.sig"), QByteArray(64, '\0'));
    folder.writeRaw(QStringLiteral("update.exe"), "old updater");
    // Lowers the installed program version so that an update is due and the button is enabled.
    runState().FullVersion = 0;

    // A marker that must survive, since a failed run does not record the offered version.
    folder.writeRaw(QStringLiteral("res/info.txt"), "installed before");

    runUpdate();
    // The program files themselves are still fetched once each; they are then kept out of place.
    EXPECT_EQ(requestCount("/bvt/programm/update.exe"), 1);
    EXPECT_EQ(requestCount("/bvt/programm/BVT.exe"), 1);
    EXPECT_EQ(folder.readRaw(QStringLiteral("update.exe")), "old updater");
    EXPECT_FALSE(folder.exists(QStringLiteral("BVT2.exe")));
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/download.dat")));
    // Both count as failed: the offered version is not recorded, so the next start offers it again.
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error), QStringList{failedFilesText(2)});
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), "installed before");
    expectRestartRecorded();
}

TEST_F(UpdateRun, FilesThatFailForAnyReasonKeepTheOldOnesAndTheUpdateStaysOffered)
{
    const QList<QByteArray> pictures = pictureNames();
    ASSERT_GE(pictures.size(), 5);
    const QByteArray design = "form_skills.jpg";
    // Keeps the real bytes, so the second run can serve them again.
    const QByteArray tampered = served(QStringLiteral("skilldb/images/skills/") + fromAnsi(pictures[0]));
    const struct {
        const char *what;
        QString relative;
        QByteArray path;
        ServerFault fault;
    } broken[] = {
        {"sent other bytes than the list's checksum", QStringLiteral("gfx/skills/") + fromAnsi(pictures[0]),
         "/skilldb/images/skills/" + pictures[0], ServerFault()},
        {"not found", QStringLiteral("gfx/skills/") + fromAnsi(pictures[1]), "/skilldb/images/skills/" + pictures[1],
         ServerFault::answering(404)},
        {"no size, closed early", QStringLiteral("gfx/skills/") + fromAnsi(pictures[2]),
         "/skilldb/images/skills/" + pictures[2], ServerFault::withoutLength() + ServerFault::closingAfter(100)},
        {"closed before its announced size", QStringLiteral("gfx/design/") + fromAnsi(design), "/bvt/design/" + design,
         ServerFault::closingAfter(100)},
        // A byte a second never lets the 2.5 s read time-out run out; twelve of them end it.
        {"trickling", QStringLiteral("gfx/skills/") + fromAnsi(pictures[3]), "/skilldb/images/skills/" + pictures[3],
         ServerFault::inPieces(1, 1000)},
    };
    // The list's checksum still names the real bytes, so these do not match.
    serve(QStringLiteral("skilldb/images/skills/") + fromAnsi(pictures[0]), "tampered");
    for (const auto &b : broken) {
        // Each broken file starts with a marker text; finding it unchanged proves the old file was
        // kept.
        folder.writeRaw(b.relative, QByteArray("old ") + b.what);
        // The first entry fails through its content alone, so it gets no server fault.
        if (b.path != "/skilldb/images/skills/" + pictures[0])
            server->setFault(b.path, b.fault);
    }
    runState().FullVersion = 0;
    folder.writeRaw(QStringLiteral("res/info.txt"), "installed before");

    runUpdate();
    for (const auto &b : broken)
        EXPECT_EQ(folder.readRaw(b.relative), QByteArray("old ") + b.what) << b.what;
    // One failure for each of the five broken files.
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error), QStringList{failedFilesText(std::size(broken))});
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), "installed before");
    expectRestartRecorded();

    // The next run, with the service in order again, brings them in line and records the version.
    updates.reset();
    seams::clearRecords();
    server->clearFaults();
    serve(QStringLiteral("skilldb/images/skills/") + fromAnsi(pictures[0]), tampered);
    runUpdate();
    for (const ListedFile &f : listedFiles())
        EXPECT_EQ(md5(f.relative), f.checksum) << f.relative.toStdString();
    EXPECT_TRUE(boxTexts(Dialogs::Kind::Error).isEmpty());
    EXPECT_EQ(recordedState(), served(QStringLiteral("bvt/updates/version.php")));
    expectRestartRecorded();
}

TEST_F(UpdateRun, TheProgramDoesNotEndUnderARun)
{
    const QByteArray picture = pictureNames().constFirst();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/") + fromAnsi(picture))));
    // The edit text is changed so that a click on BtSkin would switch the design if it were not
    // blocked.
    mainWindow->CbSkin->setEditText(QStringLiteral("nacht"));
    TUpdates *w = openUpdates();
    bool tried = false;
    QList<Desktop::Action> actionsMeanwhile;
    // At the first transfer of the run, one attempt each to close the window, to close it directly
    // and to switch the design; tried keeps later transfers from repeating them.
    QObject::connect(w->HTTP, &HttpClient::workBegin, w, [&] {
        if (tried)
            return;
        tried = true;
        test::sendClick(mainWindow->ImClose);
        mainWindow->close();
        test::sendClick(mainWindow->BtSkin);
        actionsMeanwhile = test::desktopActions();
    });
    test::sendClick(w->BtUpdate);

    ASSERT_TRUE(tried);
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_FALSE(actionsMeanwhile.contains(Desktop::Action::EndProgram));
    EXPECT_FALSE(actionsMeanwhile.contains(Desktop::Action::StartProgram));
    // Each of the three attempts shows the update-running message instead of acting.
    EXPECT_EQ(boxTexts(Dialogs::Kind::Message), QStringList(3, updateRunningText()));
    // The design setting stays unchanged after the attempt to switch it.
    EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", "standard"), QByteArray("standard"));
    // The run went to its end and recorded the offered version.
    EXPECT_TRUE(folder.exists(QStringLiteral("gfx/skills/") + fromAnsi(picture)));
    EXPECT_EQ(recordedState(), served(QStringLiteral("bvt/updates/version.php")));
    expectRestartRecorded();
    // The running flag is cleared once the run has ended.
    EXPECT_FALSE(mainWindow->UpdateRunning);
}

TEST_F(UpdateRun, EmptyChecksumKeepsAMissingPictureAndAnotherProgramNameFetchesBvt2EachRun)
{
    skipWithoutPrograms();
    // Every row of one picture loses its checksum; the picture is missing, so an update is due.
    const QByteArray picture = pictureNames().constFirst();
    {
        auto skills = programList(QStringLiteral("res/skills.txt"));
        // Every row naming the picture loses its checksum, since rows can share a picture.
        for (int r = 0; r <= skills->ReadInteger("Info", "0", 0); ++r)
            if (skills->ReadString(QByteArray::number(r), "7", "") == picture)
                skills->WriteString(QByteArray::number(r), "8", "");
        skills->UpdateFile();
    }
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/") + fromAnsi(picture))));

    // The picture stays missing, so an update is due again on the second run; BVT.exe never
    // appears, so BVT2.exe is fetched each time.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Clears the records of the previous run, so expectRestartRecorded sees two records for
        // this run only.
        seams::clearRecords();
        runUpdate();
        expectRestartRecorded();
        // requestCount counts across both runs, so it equals the run number.
        EXPECT_EQ(requestCount("/bvt/programm/BVT.exe"), run);
        updates.reset();
    }
    // An entry with an empty checksum is not fetched, even though its file is missing.
    EXPECT_EQ(requestCount("/skilldb/images/skills/" + picture), 0);
    EXPECT_FALSE(folder.exists(QStringLiteral("gfx/skills/") + fromAnsi(picture)));
    // update.exe matched after the first run.
    EXPECT_EQ(requestCount("/bvt/programm/update.exe"), 1);
}

TEST_F(UpdateRun, ListsWith99And0And9And19CountTo133)
{
    ASSERT_EQ(programList(QStringLiteral("res/skills.txt"))->ReadInteger("Info", "0", 0), 99);
    // Design lists whose files are all in place.
    QByteArray graphics;
    const struct {
        const char *section;
        int last;
        const char *folder;
        const char *name;
    } sections[] = {{"Font", 0, "gfx/design/", "f%1.ttf"},
                    {"Design", 9, "gfx/design/", "d%1.jpg"},
                    {"Custom", 19, "gfx/custom/", "nacht/teil/c%1.jpg"}};
    for (const auto &s : sections) {
        graphics += QByteArray("[") + s.section + "]\nInfo=" + QByteArray::number(s.last) + "\n";
        for (int i = 0; i <= s.last; ++i) {
            const QString name = QString::fromLatin1(s.name).arg(i);
            const QString relative = QLatin1String(s.folder) + name;
            // Content derived from the path makes each file different, and its checksum is taken
            // afterwards.
            folder.writeRaw(relative, "file " + relative.toLatin1());
            graphics += QByteArray::number(i) + "=" + name.toLatin1() + "\n" + QByteArray::number(i)
                        + "H=" + md5(relative) + "\n";
        }
    }
    // Written with writeData like the program folder's other lists, unlike the design files, which
    // are written raw.
    folder.writeData(QStringLiteral("res/graphics.txt"), graphics);
    // The program files as offered (none when the tree has none).
    if (withPrograms()) {
        folder.writeRaw(QStringLiteral("update.exe"), served(QStringLiteral("bvt/programm/update.exe")));
        folder.writeRaw(QStringLiteral("BVT.exe"), served(QStringLiteral("bvt/programm/BVT.exe")));
    }
    // With nothing missing or out of date, only this lower installed program version makes the
    // update due.
    runState().FullVersion = 0;

    TUpdates *w = runUpdate();
    // The lists count 99, 0, 9 and 19, so the total is 133.
    expectCountComplete(w, 133);
    // Nothing was out of date.
    EXPECT_EQ(fileRequests(), QList<QByteArray>{});
    expectRestartRecorded();
}

TEST_F(UpdateRun, HostileListCountsEndAtTheirTotal)
{
    const QByteArray picture = pictureNames().constFirst();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/") + fromAnsi(picture))));
    const QByteArray huge = QByteArray::number(INT32_MAX);
    {
        auto skills = programList(QStringLiteral("res/skills.txt"));
        // Each count becomes INT32_MAX; the entries themselves are left as they are.
        skills->WriteString("Info", "0", huge);
        skills->UpdateFile();
        auto graphics = programList(QStringLiteral("res/graphics.txt"));
        for (const char *section : {"Font", "Design", "Custom"})
            graphics->WriteString(section, "Info", huge);
        graphics->UpdateFile();
    }

    TUpdates *w = runUpdate();
    // 4 × 2^31 + 2 steps, all counted even though few entries exist.
    expectCountComplete(w, 4 * (qint64(INT32_MAX) + 1) + 2);
    EXPECT_EQ(w->LbCount->text(), QStringLiteral("8589934594 / 8589934594"));
    // The entries that are there are still brought in line.
    EXPECT_EQ(requestCount("/skilldb/images/skills/" + picture), 1);
    EXPECT_TRUE(folder.exists(QStringLiteral("gfx/skills/") + fromAnsi(picture)));
    expectRestartRecorded();
}

TEST_F(UpdateRun, WindowIsLockedBeforeTheFirstEventIsProcessed)
{
    const QByteArray picture = pictureNames().constFirst();
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/") + fromAnsi(picture))));
    TUpdates *w = openUpdates();
    ASSERT_TRUE(w->BtUpdate->isEnabled());

    struct Seen {
        bool reported = false;
        bool updateEnabled = true;
        bool abortEnabled = true;
        bool closeVisible = true;
        bool visibleAfterClicks = false;
        bool running = false;
        QString title;
        QString taskBarName;
        QString updatePicture;
        QString abortPicture;
    } seen;
    // The first transfer of the run: its first report is the first chance for events.
    QObject::connect(w->HTTP, &HttpClient::workBegin, w, [&] {
        // Only the first transfer is examined, so the state is recorded at the earliest point
        // where events run.
        if (seen.reported)
            return;
        seen.reported = true;
        seen.updateEnabled = w->BtUpdate->isEnabled();
        seen.abortEnabled = w->BtAbort->isEnabled();
        seen.closeVisible = w->ImClose->isVisible();
        seen.title = Desktop::programTitle();
        seen.taskBarName = w->windowTitle();
        seen.updatePicture = w->BtUpdate->picturePath();
        seen.abortPicture = w->BtAbort->picturePath();
        // Clicks, Enter, and closing the window are tried while the run is going; none of them
        // starts a second run or closes the window.
        test::sendClick(w->BtUpdate);
        test::sendClick(w->BtAbort);
        test::sendEnter(w->BtUpdate);
        w->close();
        seen.visibleAfterClicks = w->isVisible();
        seen.running = w->updateRunning();
    });
    test::sendClick(w->BtUpdate);

    ASSERT_TRUE(seen.reported);
    EXPECT_FALSE(seen.updateEnabled);
    EXPECT_FALSE(seen.abortEnabled);
    EXPECT_FALSE(seen.closeVisible);
    EXPECT_EQ(seen.title, QStringLiteral("Brevant updating..."));
    EXPECT_EQ(seen.taskBarName, QStringLiteral("Brevant - Updates \u2014 Brevant updating..."));
    EXPECT_EQ(seen.updatePicture, designFile("button_update2_off.jpg"));
    EXPECT_EQ(seen.abortPicture, designFile("button_abort_off.jpg"));
    EXPECT_TRUE(seen.visibleAfterClicks);
    EXPECT_TRUE(seen.running);
    // The main window still marks the updater as open while the run goes on.
    EXPECT_TRUE(mainWindow->UpdaterOpen);
    // One run only: the picture fetched once, one restart.
    EXPECT_EQ(requestCount("/skilldb/images/skills/" + picture), 1);
    expectRestartRecorded();
}

TEST_F(UpdateRun, MissingVersionAnswerInRawModeIsReportedAndTheRestartFollows)
{
    // In raw mode a missing data file is not created, so tmp/info.txt can be gone at the end.
    runState().RawMode = true;
    // The version request returns 404, so the run gets no version answer.
    server->setFault("/bvt/updates/version.php", tool::ServerFault::answering(404));
    runState().FullVersion = -1; // an empty answer offers 0
    folder.writeRaw(QStringLiteral("res/info.txt"), "[Info]\r\nFullVersion=-1\r\n");
    // The lists are scrambled; raw mode reads them plain.
    for (const QString &list : {QStringLiteral("res/skills.txt"), QStringLiteral("res/graphics.txt")})
        folder.writeRaw(list, folder.readData(list));
    // The working copy of the answer is removed, so nothing older can stand in for it.
    QFile::remove(folder.path(QStringLiteral("tmp/info.txt")));

    TUpdates *w = runUpdate();
    // The text expected in the second error box; value(1) gives an empty string when fewer than
    // two error boxes appear.
    const QString incomplete =
        QString::fromUtf8("Das Update wurde nicht vollständig und ordnungsgemäß durchgeführt.\nBVT-Fehler: 3\n"
                          "Bitte versuchen Sie es später erneut.");
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error).value(1), incomplete);
    // The installed state is not touched when the answer is missing.
    EXPECT_EQ(folder.readRaw(QStringLiteral("res/info.txt")), "[Info]\r\nFullVersion=-1\r\n");
    // The step count still runs to its total, and the restart follows.
    expectCountComplete(w, expectedTotal());
    expectRestartRecorded();
}
