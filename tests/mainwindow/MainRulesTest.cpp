// The main window's rules that need no window: tracking, refusals, the information page,
// the design choices and switch, the temporary files.
#include "mainwindow/core/MainStart.h"
#include "app/core/WindowTracking.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "support/ProgramFolder.h"
#include "support/ScopedWorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

// State holds the inputs of one test case, and the case tables set only the fields that differ
// from these defaults, so an empty {} means nothing open, no editors, lists loaded and no run
// going.
struct State {
    bool updaterOpen = false;
    bool skillsOpen = false;
    int editors = 0;
    bool listsLoaded = true;
    bool updateRunning = false;

    // Copies the window flags into a WindowTracking; listsLoaded stays out because each decide
    // function takes it as a separate argument.
    WindowTracking tracking() const
    {
        WindowTracking t;
        t.UpdaterOpen = updaterOpen;
        t.SkillsOpen = skillsOpen;
        t.EditorCount = editors;
        t.UpdateRunning = updateRunning;
        return t;
    }
};

// EXPECT_EQ compares expected decisions whole, so the action, key and message must all match;
// Proceed and BringToFront carry neither a key nor a message.
const MainDecision kProceed{MainDecision::Action::Proceed, {}, {}};
const MainDecision kFront{MainDecision::Action::BringToFront, {}, {}};
// A refusal with no key but a literal message; only the close rule, while the updater's run is
// going, expects it.
const MainDecision kRunGoing{MainDecision::Action::Refuse,
                             {},
                             QString::fromUtf8("Das Update läuft noch.\nBitte warten Sie, bis es abgeschlossen ist.")};
// Builds a refusal that carries only a message key and no literal text.
MainDecision refused(const char *key) { return {MainDecision::Action::Refuse, key, {}}; }

} // namespace

TEST(MainRules, CreatingLoadingAndListingAreRefusedWhileTheUpdaterIsOpenOrTheListsAreMissing)
{
    struct Case {
        State state;
        MainDecision create, load, list;
    };
    // Each row gives a state, then the expected create, load and list outcomes; with the updater
    // open and the lists missing the updater refusal wins, so that check ranks ahead of the lists
    // check.
    const Case cases[] = {
        {{}, kProceed, kProceed, kProceed},
        {{.updaterOpen = true}, refused("ErrorCloseUpdate"), refused("ErrorCloseUpdate"), refused("ErrorCloseUpdate")},
        {{.updaterOpen = true, .listsLoaded = false},
         refused("ErrorCloseUpdate"),
         refused("ErrorCloseUpdate"),
         refused("ErrorCloseUpdate")},
        {{.listsLoaded = false}, refused("ErrorLists"), refused("ErrorLists"), refused("ErrorLists")},
        // An open skill list only brings the windows forward, whatever else holds.
        {{.updaterOpen = true, .skillsOpen = true, .listsLoaded = false},
         refused("ErrorCloseUpdate"),
         refused("ErrorCloseUpdate"),
         kFront},
        {{.skillsOpen = true, .editors = 2}, kProceed, kProceed, kFront},
    };
    for (const Case &c : cases) {
        const WindowTracking t = c.state.tracking();
        // All three rules see the same tracking and lists flag, so one row checks them against one
        // state.
        EXPECT_EQ(decideCreate(t, c.state.listsLoaded), c.create);
        EXPECT_EQ(decideLoad(t, c.state.listsLoaded), c.load);
        EXPECT_EQ(decideList(t, c.state.listsLoaded), c.list);
    }
}

TEST(MainRules, TheUpdaterWaitsForEditorsAndTheSkillListCloseAndDesignSwitchForEditorsAndARun)
{
    struct Case {
        State state;
        MainDecision update, close;
    };
    // Missing lists change neither rule; one editor refuses both, with different keys; an open
    // skill list refuses only the update; an open updater is brought forward for an update, and
    // closing is refused only while its run is going.
    const Case cases[] = {
        {{}, kProceed, kProceed},
        {{.listsLoaded = false}, kProceed, kProceed},
        {{.editors = 1}, refused("ErrorCloseWindows"), refused("ErrorCloseChars")},
        {{.skillsOpen = true}, refused("ErrorCloseWindows"), kProceed},
        {{.updaterOpen = true}, kFront, kProceed},
        {{.updaterOpen = true, .skillsOpen = true}, kFront, kProceed},
        {{.updaterOpen = true, .updateRunning = true}, kFront, kRunGoing},
    };
    for (const Case &c : cases) {
        const WindowTracking t = c.state.tracking();
        EXPECT_EQ(decideUpdate(t), c.update);
        EXPECT_EQ(decideClose(t), c.close);
        // The design switch ends the program as a close does.
        EXPECT_EQ(decideSkinSwitch(t), c.close);
    }
}

TEST(MainRules, OpenFilesKnowEachFileByOneIdentity)
{
    // The temporary folder and everything made in it are removed when dir leaves scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The canonical path resolves any links in the temporary folder's own path, so the expected
    // strings match the resolved identities the tracking returns.
    const QString base = QDir(dir.path()).canonicalPath();
    // Two names that differ only in letter case; where case does not count, the second open reuses
    // the first file.
    for (const char *name : {"Held.fcd", "held.fcd"}) {
        QFile file(base + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("sub")));
    // A file link and a folder link check that identity follows links.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/Held.fcd"), base + QStringLiteral("/link.fcd")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/sub"), base + QStringLiteral("/linkdir")));
    // Relative paths from here on, such as ../Held.fcd, resolve against sub; changed() confirms
    // the switch took place before anything relies on it.
    const bvt::test::ScopedWorkingFolder inSub(base + QStringLiteral("/sub"));
    ASSERT_TRUE(inSub.changed());

    WindowTracking t;
    // addOpenFile returns the identity it stores: ../Held.fcd seen from sub becomes base/Held.fcd.
    EXPECT_EQ(t.addOpenFile(QStringLiteral("../Held.fcd")), base + QStringLiteral("/Held.fcd"));
    // Each spelling names Held.fcd through dot segments, the file link, the folder link followed
    // by .., or a relative link path, and must count as the open file.
    const struct {
        QString path;
        bool open;
    } cases[] = {
        {base + QStringLiteral("/Held.fcd"), true},
        {base + QStringLiteral("/sub/../Held.fcd"), true},
        {base + QStringLiteral("/./Held.fcd"), true},
        {base + QStringLiteral("/link.fcd"), true},
        {base + QStringLiteral("/linkdir/../Held.fcd"), true},
        {QStringLiteral("../link.fcd"), true},
        // Other files on a file system where letter case counts.
        {base + QStringLiteral("/held.fcd"), false},
        {base + QStringLiteral("/HELD.fcd"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(t.isFileOpen(c.path), c.open) << c.path.toStdString();
        // decideOpenFile refuses with ErrorFileInUse exactly when isFileOpen reports the path
        // open.
        EXPECT_EQ(decideOpenFile(t, c.path), c.open ? refused("ErrorFileInUse") : kProceed) << c.path.toStdString();
    }

    // A file that does not exist yet keeps its identity once it is written.
    const QString created = t.addOpenFile(base + QStringLiteral("/linkdir/neu.fcd"));
    // Although neu.fcd does not exist yet, its folder link is still resolved, so the stored
    // identity is sub/neu.fcd and not linkdir/neu.fcd.
    EXPECT_EQ(created, base + QStringLiteral("/sub/neu.fcd"));
    QFile file(base + QStringLiteral("/sub/neu.fcd"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The bare name resolves from sub to the same identity now that the file exists.
    EXPECT_TRUE(t.isFileOpen(QStringLiteral("neu.fcd")));

    // Removing through the link drops the Held.fcd entry, leaving only the created file.
    t.removeOpenFile(base + QStringLiteral("/link.fcd"));
    EXPECT_EQ(t.OpenFiles, QStringList{created});
    // Removing a path that is not open leaves the list as it was.
    t.removeOpenFile(QStringLiteral("/nicht/offen.fcd"));
    EXPECT_EQ(t.OpenFiles.size(), 1);
}

TEST(MainRules, EditorsCountUpAndDown)
{
    WindowTracking t;
    // CountEditor(true) counts up and false counts down: two up and one down leave 1.
    t.CountEditor(true);
    t.CountEditor(true);
    t.CountEditor(false);
    EXPECT_EQ(t.EditorCount, 1);
    t.SetSkillsOpen(true);
    t.SetUpdaterOpen(true);
    EXPECT_TRUE(t.SkillsOpen && t.UpdaterOpen);
}

TEST(MainRules, TheInformationPageOpensOncePerNewNotice)
{
    struct Case {
        bool offline;
        const char *updateInfo;
        const char *viewed;
        const char *show;
        bool opens;
    };
    // Columns are offline, notice, viewed notice, show flag and result; the page opens only
    // online, with a non-empty notice that differs from the viewed one with case counted, and a
    // show flag of exactly "true", so "True" keeps it closed.
    const Case cases[] = {
        {false, "http://x/neu.html", "none", "true", true},
        {false, "http://x/neu.html", "http://x/alt.html", "true", true},
        {true, "http://x/neu.html", "none", "true", false},
        {false, "", "none", "true", false},
        {false, "http://x/neu.html", "http://x/neu.html", "true", false},
        {false, "http://x/neu.html", "http://x/NEU.html", "true", true},
        {false, "http://x/neu.html", "none", "True", false},
        {false, "http://x/neu.html", "none", "false", false},
    };
    for (const Case &c : cases) {
        MainStartSettings s;
        s.updateInfo = c.updateInfo;
        s.viewed = c.viewed;
        s.show = c.show;
        EXPECT_EQ(shouldOpenInfoPage(c.offline, s), c.opens) << c.updateInfo << " / " << c.viewed << " / " << c.show;
    }
}

TEST(MainRules, StartSettingsComeFromInfoTxtAndBvtIniWithTheirDefaults)
{
    // With no info.txt and no settings written yet, each field falls back to its default.
    ProgramFolder folder;
    createProgramFolders();
    const MainStartSettings defaults = readMainStartSettings();
    EXPECT_EQ(defaults.updateInfo, "");
    EXPECT_EQ(defaults.viewed, "none");
    EXPECT_EQ(defaults.show, "true");
    EXPECT_EQ(defaults.skin, "standard");

    // UpdateInfo comes from res/info.txt under [Info]; Viewed and Show come from the settings
    // file's Web section and Skin from its Settings section.
    folder.writeData(QStringLiteral("res/info.txt"), "[Info]\nUpdateInfo=http://x/seite.html\n");
    auto settings = openSettings();
    settings->WriteString("Web", "Viewed", "http://x/alt.html");
    settings->WriteString("Web", "Show", "false");
    settings->WriteString("Settings", "Skin", "Nacht");
    // UpdateFile writes the settings out before they are read back.
    settings->UpdateFile();
    const MainStartSettings read = readMainStartSettings();
    EXPECT_EQ(read.updateInfo, "http://x/seite.html");
    EXPECT_EQ(read.viewed, "http://x/alt.html");
    EXPECT_EQ(read.show, "false");
    EXPECT_EQ(read.skin, "Nacht");

    // markInfoPageViewed stores the notice under Web/Viewed and leaves Show as it was.
    markInfoPageViewed("http://x/seite.html");
    EXPECT_EQ(openSettings()->ReadString("Web", "Viewed", ""), "http://x/seite.html");
    EXPECT_EQ(openSettings()->ReadString("Web", "Show", ""), "false");
}

TEST(MainRules, CustomSkinNamesAreTheLowerCasedVisibleEntries)
{
    ProgramFolder folder;
    // With no gfx/custom folder the list is empty and no error is raised.
    EXPECT_TRUE(customSkinNames().isEmpty()) << "no gfx/custom/ folder";
    // A visible folder, a hidden folder and a file: the hidden entry is left out, and the others
    // are lower-cased with the file extension kept.
    QDir().mkpath(folder.path(QStringLiteral("gfx/custom/Nacht")));
    QDir().mkpath(folder.path(QStringLiteral("gfx/custom/.versteckt")));
    folder.writeRaw(QStringLiteral("gfx/custom/Wald.ZIP"), "x");
    const QStringList names = customSkinNames();
    // Compared as sets because the order is not fixed; the size check catches duplicates that the
    // set would hide.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral("nacht"), QStringLiteral("wald.zip")}));
    EXPECT_EQ(names.size(), 2);
}

TEST(MainRules, TheSkinNameIsStoredInLowerCase)
{
    ProgramFolder folder;
    createProgramFolders();
    // The name holds an upper-case U with umlaut in UTF-8; it is expected back lower-cased and
    // stored as the single byte 0xFC.
    storeSkinName(QString::fromUtf8("Dunkles \xC3\x9C"
                                    "ber"));
    EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", ""), QByteArray("dunkles \xFC"
                                                                             "ber"));
}

TEST(MainRules, OnlyTheThreeTemporaryFilesAreDeleted)
{
    ProgramFolder folder;
    // Three files that must go and download.dat, which must survive.
    for (const char *name : {"tmp/BVT.dat", "tmp/update.dat", "tmp/info.txt", "tmp/download.dat"})
        folder.writeRaw(QLatin1String(name), "x");
    deleteMainTempFiles();
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/BVT.dat")));
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/update.dat")));
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/info.txt")));
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/download.dat")));
    deleteMainTempFiles(); // nothing left to delete: no error
}
