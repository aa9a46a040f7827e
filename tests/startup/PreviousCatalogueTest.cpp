// The previous generation of the skill list: kept when a start-up replaces it with other bytes,
// written safely, and left alone otherwise; and whether the user has looked at its changes.
#include "StartTestFixture.h"

#include "changes/core/CatalogueChangeList.h"
#include "changes/gui/mChanges.h"
#include "mainwindow/gui/mMain.h"
#include "platform/core/SaveFile.h"
#include "platform/gui/PictureControl.h"
#include "data/Folders.h"
#include "data/PreviousCatalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace bvt;
using bvt::test::ProgramFolder;
using bvt::test::StartTest;

namespace {

// Both paths are relative to the program folder: kSkills is the current skill list, kPrevious is
// where the tests expect the replaced generation to land.
const QString kSkills = QStringLiteral("res/skills.txt");
const QString kPrevious = QStringLiteral("res/skills.prev.txt");

// Sets the file's modification time to msecs since the epoch. An ASSERT_TRUE failing here only
// returns from this helper, not from the calling test.
void setModified(const QString &path, qint64 msecs)
{
    QFile file(path);
    // ReadWrite opens the existing file without truncating its bytes, and setFileTime needs the
    // file open.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs), QFileDevice::FileModificationTime));
}

} // namespace

TEST(PreviousCatalogue, KeepsTheReplacedBytesWhenTheListChanged)
{
    ProgramFolder folder;
    folder.writeRaw(kSkills, "old list");
    // remember is called while the old bytes are still on disk. The test expects keepIfReplaced to
    // write exactly those bytes to kPrevious once the list has changed.
    const PreviousCatalogue previous = PreviousCatalogue::remember();
    folder.writeRaw(kSkills, "new list");
    // True means a generation was kept. The other tests expect false for unchanged bytes, for no
    // or an empty earlier list, and for a failed write.
    EXPECT_TRUE(previous.keepIfReplaced());
    EXPECT_EQ(folder.readRaw(kPrevious), "old list");
    EXPECT_EQ(folder.readRaw(kSkills), "new list");
    EXPECT_TRUE(previousCatalogueExists());
}

TEST(PreviousCatalogue, NothingIsKeptWhenNothingWasReplaced)
{
    // Each case is a start where the lists before and after leave nothing to keep. kPrevious is
    // filled first, so the test can see it is neither overwritten nor removed.
    struct Case {
        const char *name;
        std::optional<QByteArray> before; // nullopt: no list before
        QByteArray after;
    };
    // An empty earlier list gets the same outcome as no list at all, as the second and third cases
    // show.
    const Case cases[] = {
        {"same bytes", QByteArray("same"), "same"},
        {"no list before", std::nullopt, "first list"},
        {"empty list before", QByteArray(), "first list"},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh folder, so one case's files cannot carry into the next.
        ProgramFolder folder;
        folder.writeRaw(kPrevious, "kept earlier");
        if (c.before)
            folder.writeRaw(kSkills, *c.before);
        const PreviousCatalogue previous = PreviousCatalogue::remember();
        folder.writeRaw(kSkills, c.after);
        // Streaming c.name names the failing case in the test output.
        EXPECT_FALSE(previous.keepIfReplaced()) << c.name;
        EXPECT_EQ(folder.readRaw(kPrevious), "kept earlier") << c.name;
    }
}

TEST(PreviousCatalogue, AFailedWriteKeepsTheEarlierGenerationWhole)
{
    ProgramFolder folder;
    folder.writeRaw(kPrevious, "kept earlier");
    folder.writeRaw(kSkills, "old list");
    const PreviousCatalogue previous = PreviousCatalogue::remember();
    folder.writeRaw(kSkills, "new list");
    // Only the next write fails, which is the save of the kept generation. The earlier kPrevious
    // must survive whole.
    bvt::testing::failNextWrites(1);
    EXPECT_FALSE(previous.keepIfReplaced());
    EXPECT_EQ(folder.readRaw(kPrevious), "kept earlier");
    EXPECT_EQ(folder.readRaw(kSkills), "new list");
    // Exactly two files must remain in res, the list and the earlier previous. A temporary file
    // left by the failed save, hidden ones included, would raise the count, and the message names
    // what is there.
    EXPECT_TRUE(QDir(folder.path("res")).entryList(QDir::Files | QDir::Hidden).size() == 2)
        << QDir(folder.path("res")).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

TEST(PreviousCatalogue, SeenHoldsUntilANewGenerationIsKept)
{
    ProgramFolder folder;
    // Creates the per-user settings folder beside the program folder, so a mark would have
    // somewhere to be written.
    QDir().mkpath(folder.path("../appdata/felsgrund/BVT"));
    EXPECT_FALSE(previousCatalogueSeen());
    markPreviousCatalogueSeen(); // nothing kept: nothing to mark
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));

    folder.writeRaw(kPrevious, "generation 1");
    // Times are pinned so generation 2 differs from generation 1 in its modification time as well
    // as in its bytes.
    setModified(folder.path(kPrevious), 1700000000000);
    EXPECT_FALSE(previousCatalogueSeen());
    markPreviousCatalogueSeen();
    EXPECT_TRUE(previousCatalogueSeen());

    folder.writeRaw(kPrevious, "generation 2");
    setModified(folder.path(kPrevious), 1700000360000);
    // Once a new generation replaces the marked one, the earlier mark no longer counts.
    EXPECT_FALSE(previousCatalogueSeen());
}

// ---- The start-up ----

TEST_F(StartTest, AStartThatBringsAnotherSkillListKeepsTheReplacedOne)
{
    installProgram();
    const QByteArray served = folder.readRaw(kSkills);
    // The installed list is an earlier one: one more skill row than the service offers.
    IniModel earlier;
    loadScrambledBytes(earlier, served);
    // Raising Info/0 by one makes the installed bytes differ from served. The start's download
    // then replaces them, and these bytes are expected in kPrevious.
    earlier.writeString("Info", "0", QByteArray::number(earlier.readInteger("Info", "0", 0) + 1));
    const QByteArray earlierBytes = scrambledBytes(earlier);
    folder.writeRaw(kSkills, earlierBytes);

    startProgram();
    EXPECT_EQ(folder.readRaw(kSkills), served);
    EXPECT_EQ(folder.readRaw(kPrevious), earlierBytes);

    // The next start fetches the same list again: the kept generation stays as it is.
    folder.writeRaw(kPrevious, "kept");
    // The folder already holds served, so this start brings identical bytes, and the marker
    // written to kPrevious must stay.
    startProgram();
    EXPECT_EQ(folder.readRaw(kPrevious), "kept");
}

TEST_F(StartTest, AFailedListDownloadKeepsNothing)
{
    installProgram();
    folder.writeRaw(kSkills, "earlier list");
    // A 404 for the skill list means no new list arrives, so nothing is replaced and no previous
    // file appears.
    server().setFault("/bvt/updates/skilllist.php", tool::ServerFault::answering(404));
    startProgram();
    EXPECT_EQ(folder.readRaw(kSkills), "earlier list");
    EXPECT_FALSE(folder.exists(kPrevious));
}

TEST_F(StartTest, AnOfflineStartKeepsNothing)
{
    installProgram();
    folder.writeRaw(kSkills, "earlier list");
    startProgram({QStringLiteral("-offline")});
    EXPECT_EQ(folder.readRaw(kSkills), "earlier list");
    EXPECT_FALSE(folder.exists(kPrevious));
}

// The demo update: the service now offers the demo's second catalogue version. The start fetches
// it, keeps the installed list, announces the changes in the main window, and the changes window
// shows them; the new skill's picture is missing, so the updater opens as well.
TEST_F(StartTest, TheDemoUpdateIsAnnouncedAndItsChangesShown)
{
    installProgram();
    const QByteArray installed = folder.readRaw(kSkills);
    QTemporaryDir update;
    tool::PackOptions options;
    options.source = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
    options.overlay = options.source + QStringLiteral("/update");
    options.out = update.path();
    options.toolsUrl = server().baseUrl() + QStringLiteral("bvt/");
    options.skillDbUrl = server().baseUrl() + QStringLiteral("skilldb/");
    // Packs the demo source with its update overlay into a service tree in the temporary folder,
    // with both service URLs pointing at the test server.
    tool::packServiceTree(options);
    const QString list = QStringLiteral("bvt/updates/skilllist.php");
    QFile offered(served(list));
    ASSERT_TRUE(offered.open(QIODevice::ReadWrite));
    const QByteArray first = offered.readAll();
    // Puts the served list's first bytes back when the test ends, even after an early ASSERT
    // return, so later tests see the first catalogue version again.
    const auto restore = qScopeGuard([&] {
        offered.resize(0);
        offered.seek(0);
        offered.write(first);
        offered.close();
    });
    QFile second(update.filePath(list));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // resize(0) followed by seek(0) rewrites the served file in place with the second version.
    // flush puts the bytes on disk before the program fetches them.
    offered.resize(0);
    offered.seek(0);
    offered.write(second.readAll());
    offered.flush();

    const auto start = startProgram();
    ASSERT_NE(theWindow<TMain>(), nullptr);
    EXPECT_EQ(folder.readRaw(kPrevious), installed);
    EXPECT_EQ(opened, QStringList{QStringLiteral("updates")});
    ASSERT_FALSE(theWindow<TMain>()->BtChanges->isHidden());
    EXPECT_TRUE(theWindow<TMain>()->BtChanges->picturePath().endsWith(QLatin1String("button_changes_new.jpg")));

    TChanges *window = TChanges::open();
    ASSERT_NE(window, nullptr);
    QStringList numbers;
    // Collects the number of each changed skill in the comparison's order. The expected list is
    // what differs between the installed and the second demo list.
    for (const SkillChange &change : window->changes()->comparison().changes)
        numbers << QString::fromLatin1(change.number);
    EXPECT_EQ(numbers, (QStringList{"101", "102", "106", "601", "1010", "1011"}));
    window->close();
}
