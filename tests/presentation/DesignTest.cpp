/*
 * Tests of the design layer: which design folder the stored Skin setting selects and when that
 * setting is read, the standard design replacing it for one run, the check for pictures named in
 * the picture map but absent from a folder, the style.ini getters and their defaults, picture-map
 * sections cut at an underscore, and the rule for relative picture names. Each test that touches
 * files builds its own ProgramFolder, so the paths it checks are built with programPath under that
 * folder.
 */
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

void writeSkin(const QByteArray &skin)
{
    // Creates the felsgrund/BVT folder under the app-data path before the settings are written
    // there.
    QDir().mkpath(GetAppDataPath() + "felsgrund/BVT");
    auto settings = openSettings();
    settings->WriteString("Settings", "Skin", skin);
    settings->UpdateFile();
}

} // namespace

TEST(Design, FolderFollowsTheStoredSkin)
{
    struct Case {
        const char *skin;
        const char *folderToMake;
        const char *expected;
    };
    // By these cases a skin name selects gfx/custom/ plus that name in lower case when that folder
    // exists, so "Dark" finds gfx/custom/dark; "standard", a name without a folder and an empty
    // name all give gfx/design/.
    const Case cases[] = {
        {"Dark", "gfx/custom/dark", "gfx/custom/dark/"},
        {"standard", "gfx/custom/standard", "gfx/design/"},
        {"blue", nullptr, "gfx/design/"},
        {"", nullptr, "gfx/design/"},
        // An empty name is no name of a folder in gfx/custom/, also when that folder exists.
        {"", "gfx/custom/nacht", "gfx/design/"},
    };
    for (const Case &c : cases) {
        // The program folder is made inside the loop, so each case has its own.
        ProgramFolder folder;
        writeSkin(c.skin);
        if (c.folderToMake)
            QDir().mkpath(folder.path(c.folderToMake));
        EXPECT_EQ(GetDesignPath(), programPath(c.expected)) << c.skin;
    }
}

TEST(Design, MissingSettingsMeanStandardAndTheSkinIsReadOncePerRun)
{
    ProgramFolder folder;
    QDir().mkpath(folder.path("gfx/custom/nacht"));
    EXPECT_EQ(GetDesignPath(), programPath("gfx/design/"));
    writeSkin("nacht");
    // The first call with no settings fixed gfx/design/ for the run, so a Skin written later is
    // not seen.
    EXPECT_EQ(GetDesignPath(), programPath("gfx/design/"));
    resetDesignPath();
    // resetDesignPath drops the fixed path, and the next call reads the stored skin again.
    EXPECT_EQ(GetDesignPath(), programPath("gfx/custom/nacht/"));
}

TEST(Design, TheStandardDesignCanStandInForTheRun)
{
    ProgramFolder folder;
    QDir().mkpath(folder.path("gfx/custom/nacht"));
    writeSkin("Nacht");
    // skinName gives the stored name in lower case.
    EXPECT_EQ(skinName(), QByteArray("nacht"));
    EXPECT_EQ(GetDesignPath(), programPath("gfx/custom/nacht/"));
    useStandardDesignForThisRun();
    // The standard design replaces the skin for this run only.
    EXPECT_EQ(GetDesignPath(), standardDesignPath());
    // The choice stays stored for the next start.
    EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", ""), QByteArray("Nacht"));
}

TEST(Design, MissingPicturesOfThePictureMap)
{
    ProgramFolder folder;
    folder.writeData("res/backgrounds.txt",
                     "[Backgrounds]\nHello=1\nhello.jpg=x\n"
                     "[Main]\nImBackground=form_main.jpg\nImClose=close.jpg\nImCloseOn=close_on.jpg\n"
                     "BtSkin=\n[Character]\nImClose=close.jpg\nImBackground=unter/form.jpg\n");
    folder.writeRaw("gfx/design/form_main.jpg", "jpg");
    folder.writeRaw("gfx/design/close_on.jpg", "jpg");
    QDir().mkpath(folder.path("gfx/design/unter/form.jpg")); // a folder is no picture
    const auto map = OpenDataIni(folder.path("res/backgrounds.txt"));
    // Entries of [Backgrounds] and empty values such as BtSkin= are not checked; close.jpg, named
    // in two sections, is listed once; a folder at a picture's path counts as missing; the list
    // keeps the order in which the names first appear.
    EXPECT_EQ(missingMapPictures(*map, standardDesignPath()), (QList<QByteArray>{"close.jpg", "unter/form.jpg"}));
    folder.writeRaw("gfx/design/close.jpg", "jpg");
    QDir(folder.path("gfx/design/unter/form.jpg")).removeRecursively();
    folder.writeRaw("gfx/design/unter/form.jpg", "jpg");
    EXPECT_TRUE(missingMapPictures(*map, standardDesignPath()).isEmpty());
}

TEST(Design, StyleGettersAndTheirDefaults)
{
    ProgramFolder folder;
    EXPECT_EQ(GetStyleFontName(), QByteArray("Hemi Head 426"));
    EXPECT_EQ(GetStyleFontFile(), QByteArray("HEMIHEAD.TTF"));
    EXPECT_EQ(GetStyleFontSize(), 9);
    // With no style.ini these defaults are returned.
    EXPECT_EQ(GetStyleColor(false), 16777215);
    EXPECT_EQ(GetStyleColor(true), 5592405);
    folder.writeRaw("gfx/design/style.ini",
                    "[Font]\r\nName=DejaVu Sans\r\nSize=gross\r\nColor=0xFF\r\nBackground=$FF00\r\n");
    EXPECT_EQ(GetStyleFontName(), QByteArray("DejaVu Sans"));
    EXPECT_EQ(GetStyleFontSize(), 9);
    EXPECT_EQ(GetStyleColor(false), 0xFF);
    EXPECT_EQ(GetStyleColor(true), 0xFF00);
    // The style file is read anew at every call.
    folder.writeRaw("gfx/design/style.ini", "[Font]\r\nSize=12\r\n");
    EXPECT_EQ(GetStyleFontSize(), 12);
}

TEST(Design, PictureMapSectionIsCutAtUnderscore)
{
    EXPECT_EQ(skinSection("Character"), QByteArray("Character"));
    EXPECT_EQ(skinSection("Character_1"), QByteArray("Character"));
    // The section is cut at the first underscore and spaces around the rest are trimmed.
    EXPECT_EQ(skinSection(" Character _2"), QByteArray("Character"));
    ProgramFolder folder;
    folder.writeData("res/languages.txt", "[Info]\nBVT=1\n");
    folder.writeData("res/backgrounds.txt",
                     "[Backgrounds]\nHello=1\n[Character]\nBtSave=save.jpg\nBtSaveOn=save_on.jpg\nImCloseOn=\n");
    ASSERT_TRUE(LoadLanguageAndSkin());
    // The lookup uses the cut section; true reads the key with On appended, and an empty value, a
    // missing key or a missing section all give an empty name.
    EXPECT_EQ(skinPictureName("Character_2", "BtSave", false), QByteArray("save.jpg"));
    EXPECT_EQ(skinPictureName("Character_2", "BtSave", true), QByteArray("save_on.jpg"));
    EXPECT_EQ(skinPictureName("Character", "ImClose", true), QByteArray());
    EXPECT_EQ(skinPictureName("Main", "BtSave", false), QByteArray());
}

TEST(Design, SafeRelativePathRule)
{
    struct Case {
        const char *name;
        bool safe;
    };
    // Rejected are an empty name, names starting with / or \, names with a drive letter, and any
    // name with a component that is exactly "..", with either separator; two dots inside a name or
    // at the start of a longer name are accepted.
    const Case cases[] = {
        {"a.jpg", true},        {"blue/gfx/a.jpg", true}, {"x..y.jpg", true},   {"..hidden", true}, {"", false},
        {"/etc/passwd", false}, {"\\windows\\x", false},  {"C:\\x.jpg", false}, {"c:x", false},     {"..", false},
        {"../a.jpg", false},    {"a/../../b", false},     {"a\\..\\b", false},  {"a/..", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSafeRelativePath(c.name), c.safe) << c.name;
}
