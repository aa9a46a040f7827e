/*
 * Checks the startup helpers for machine identifiers, data folders, settings, service addresses,
 * run state, percent rounding and temp-file cleanup. Most tests first create a ProgramFolder,
 * which points the folder functions at a throwaway program folder. The appdata path then starts as
 * that folder's path with "/program" replaced by "/appdata". The run-state test resets the shared
 * state before and after it runs, so other tests see the defaults.
 */
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/Numbers.h"
#include "data/RunState.h"
#include "data/ProgramFiles.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::ProgramFolder;

// Each row pairs a name and a serial with the expected id. A zero serial or an empty name gives an
// empty id. A negative part shows as a doubled dash, because the separator comes before the minus
// sign.
TEST(MachineId, DescriptionFigures)
{
    struct Case {
        const char *name;
        uint32_t serial;
        const char *expected;
    };
    const Case cases[] = {
        {"abc", 305419896u, "916324290-1832512168-307344279"},
        {"abc", 3735928559u, "-1677051609-193039541--557114354"},
        {"abc", 0u, ""},
        {"", 305419896u, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(machineIdFrom(c.name, c.serial), QByteArray(c.expected)) << c.name << " " << c.serial;
}

TEST(MachineId, FirstCharacterCodeIsUnsigned)
{
    // A name starting with a byte above 127 uses its code 0-255.
    EXPECT_EQ(machineIdFrom("\xE4", 1), QByteArray::number(1 + 228 * 666) + "-" + QByteArray::number(228 * 123) + "-"
                                            + QByteArray::number(228 * 6613 + 1));
}

TEST(MachineId, PlatformQueryGivesAnIdentifier)
{
    ProgramFolder folder;
    const QByteArray id = GetMachineId();
    // Only the shape is checked, at least two dashes, because the real value differs from machine
    // to machine.
    EXPECT_EQ(id.count('-') >= 2, true) << id.constData();
}

TEST(Folders, AppDataPathFallsBackToTheProgramFolder)
{
    ProgramFolder folder;
    EXPECT_EQ(GetAppDataPath(), QDir(folder.path()).absolutePath().replace("/program", "/appdata") + "/");
    // Once APPDATA is unset, the appdata path falls back to the program folder, and the settings
    // file path follows it.
    qunsetenv("APPDATA");
    EXPECT_EQ(GetAppDataPath(), programFolder());
    EXPECT_EQ(settingsFilePath(), programFolder() + "felsgrund/BVT/bvt.ini");
}

TEST(Folders, SettingsDefaultsAndWriting)
{
    ProgramFolder folder;
    createProgramFolders();
    {
        auto settings = openSettings();
        EXPECT_EQ(settings->ReadString("Settings", "Skin", "standard"), QByteArray("standard"));
        EXPECT_EQ(settings->ReadString("Web", "Show", "true"), QByteArray("true"));
        settings->WriteString("Web", "Show", "True");
        // UpdateFile is called before the object leaves the block, so the settings reopened below
        // read what was written.
        settings->UpdateFile();
    }
    // Only the exact text "true" counts as true.
    EXPECT_NE(openSettings()->ReadString("Web", "Show", "true"), QByteArray("true"));
    // Writing left the settings file on disk at settingsFilePath.
    EXPECT_TRUE(QFileInfo::exists(settingsFilePath()));
}

TEST(Folders, CreatesTheProgramFolders)
{
    ProgramFolder folder;
    createProgramFolders();
    // createProgramFolders makes these subfolders of the program folder, plus the program's own
    // folder under the appdata path.
    for (const char *sub : {"tmp", "res", "gfx", "gfx/custom", "gfx/design", "gfx/skills"})
        EXPECT_TRUE(QFileInfo(folder.path(sub)).isDir()) << sub;
    EXPECT_TRUE(QFileInfo(GetAppDataPath() + "felsgrund/BVT").isDir());
}

TEST(Folders, ServiceAddressesFollowTheEnvironment)
{
    // The old value is saved and put back only if it was non-empty. An old empty value stays
    // unset.
    const QByteArray old = qgetenv("BVT_TOOLS_URL");
    qputenv("BVT_TOOLS_URL", "http://127.0.0.1:9/bvt/");
    EXPECT_EQ(GetToolsUrl(), QString("http://127.0.0.1:9/bvt/"));
    qunsetenv("BVT_TOOLS_URL");
    // Without the variable, a built-in address is used. Only its ending is checked.
    EXPECT_TRUE(GetToolsUrl().endsWith("bvt/"));
    EXPECT_TRUE(GetSkillDbUrl().endsWith("skilldb/"));
    if (!old.isEmpty())
        qputenv("BVT_TOOLS_URL", old);
}

TEST(RunState, VersionTextsAndFlags)
{
    resetRunState();
    EXPECT_FALSE(IsOffline());
    // After a reset, version text 1 is the full version as a number and text 3 is the custom skin
    // name, which defaults to "standard".
    EXPECT_EQ(GetVersionText(1), QByteArray("0"));
    EXPECT_EQ(GetVersionText(3), QByteArray("standard"));
    runState().FullVersion = -12;
    runState().ImagVersion = 7;
    runState().CustomSkins = "nacht";
    runState().Offline = true;
    EXPECT_EQ(GetVersionText(1), QByteArray("-12"));
    EXPECT_EQ(GetVersionText(2), QByteArray("7"));
    EXPECT_EQ(GetVersionText(3), QByteArray("nacht"));
    EXPECT_TRUE(IsOffline());
    // Reset again so the changed shared state does not leak into later tests.
    resetRunState();
}

TEST(Numbers, PercentRoundsHalvesToEven)
{
    std::vector<int> positions;
    for (int r = 0; r < 8; ++r)
        positions.push_back(percentOf(r + 1, 8));
    // Halves round to even. 1/8 = 12.5 gives 12, 3/8 = 37.5 gives 38, 5/8 = 62.5 gives 62 and 7/8
    // = 87.5 gives 88.
    EXPECT_EQ(positions, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
    // A zero total gives 0 instead of dividing by zero.
    EXPECT_EQ(percentOf(1, 0), 0);
    EXPECT_EQ(percentOf(1, 200), 0); // 0.5
    EXPECT_EQ(percentOf(3, 200), 2); // 1.5
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    // -0.5 lies halfway between -1 and 0, so it rounds to the even value 0.
    EXPECT_EQ(roundHalfEven(-0.5), 0);
    EXPECT_EQ(roundHalfEven(2.51), 3);
}

TEST(StartupChecks, TempFilesAreDeletedFoldersStay)
{
    ProgramFolder folder;
    folder.writeRaw("tmp/old.dat", "x");
    folder.writeRaw("tmp/info.txt", "x");
    folder.writeRaw("tmp/sub/keep.txt", "x");
    deleteTempFiles();
    EXPECT_FALSE(folder.exists("tmp/old.dat"));
    EXPECT_FALSE(folder.exists("tmp/info.txt"));
    // deleteTempFiles removes every file directly inside tmp, whatever its name, but leaves
    // subfolders and their contents.
    EXPECT_TRUE(folder.exists("tmp/sub/keep.txt"));
}
