// Dressing controls from the picture map, the hover convention, the style font and the font installation.
#include "platform/core/FileError.h"
#include "platform/gui/PictureControl.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "support/GuiTestTools.h"
#include "support/ProgramFolder.h"
#include "support/MissingTool.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

// Fixture giving every test a program folder whose picture map has a Main and a Character section,
// real pictures for four entries, one entry naming a file that is never written, one naming a file
// that holds no picture, and one empty hover entry.
class GuiSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeSmallProgramFolder(folder);
        // BtListOn is left empty and BtSkin names a file that is never written, so later tests can
        // check both cases; Hello=1 under Backgrounds is what the validity check of
        // LoadLanguageAndSkin asks for.
        folder.writeData(QStringLiteral("res/backgrounds.txt"),
                         "[Backgrounds]\nHello=1\n"
                         "[Main]\nImClose=button_close.jpg\nImCloseOn=button_close_on.jpg\n"
                         "BtList=button_list.jpg\nBtListOn=\nBtSkin=missing.jpg\nBtLoad=broken.jpg\n"
                         "[Character]\nImClose=char_close.jpg\n");
        for (const char *name : {"button_close.jpg", "button_close_on.jpg", "button_list.jpg", "char_close.jpg"})
            test::writePicture(design(name));
        // Written raw as plain text under a picture name, so BtLoad points at a file that exists
        // but cannot be read as a picture.
        folder.writeRaw(QStringLiteral("gfx/design/broken.jpg"), "no picture");
        // The map is read by LoadLanguageAndSkin, so loading must succeed before any test asks
        // LoadSkinImage for a picture.
        ASSERT_TRUE(LoadLanguageAndSkin());
    }

    // Full path of a file in the default design folder, the form in which the tests expect
    // LoadSkinImage to report paths.
    QString design(const char *file) const { return folder.path(QStringLiteral("gfx/design/")) + QLatin1String(file); }

    void writeStyle(const QByteArray &text) const { folder.writeRaw(QStringLiteral("gfx/design/style.ini"), text); }

    // Declared before window, so the window is destroyed before the folder.
    ProgramFolder folder;
    // Parent of the controls; its object name picks the map section that a test reads.
    QWidget window;
};

} // namespace

TEST_F(GuiSkin, LoadSkinImageTakesTheNormalOrTheHoverPictureOfTheMap)
{
    window.setObjectName(QStringLiteral("Main"));
    PictureControl control(&window, QStringLiteral("ImClose"));
    QString path;
    // The section comes from the window's object name and the key from the control's name; with
    // the last argument true the key gains the suffix On, so the second call below gives
    // ImCloseOn's picture.
    LoadSkinImage(&window, &control, &path, false);
    EXPECT_EQ(path, design("button_close.jpg"));
    EXPECT_EQ(control.picturePath(), path);
    EXPECT_FALSE(control.pixmap().isNull());
    LoadSkinImage(&window, &control, &path, true);
    EXPECT_EQ(path, design("button_close_on.jpg"));
    EXPECT_EQ(control.picturePath(), path);
}

TEST_F(GuiSkin, EveryInstanceOfAWindowReadsTheSectionOfTheFirst)
{
    // Names with an underscore and a number appended, even with stray spaces, are expected to read
    // the Character section.
    for (const char *name : {"Character", "Character_1", "Character_2", " Character _3"}) {
        window.setObjectName(QLatin1String(name));
        PictureControl control(&window, QStringLiteral("ImClose"));
        QString path;
        LoadSkinImage(&window, &control, &path, false);
        EXPECT_EQ(path, design("char_close.jpg")) << name;
    }
}

TEST_F(GuiSkin, AnEmptyOrMissingEntryChangesNothing)
{
    window.setObjectName(QStringLiteral("Main"));
    PictureControl list(&window, QStringLiteral("BtList"));
    QString path;
    LoadSkinImage(&window, &list, &path, false);
    const QString normal = design("button_list.jpg");
    // The normal picture must be in place first, so that the hover call's outcome can be compared
    // with it.
    ASSERT_EQ(list.picturePath(), normal);
    LoadSkinImage(&window, &list, &path, true); // BtListOn is empty
    EXPECT_EQ(path, normal);
    EXPECT_EQ(list.picturePath(), normal);

    // A key absent from the section leaves both the caller's path and the control's picture as
    // they were.
    PictureControl unknown(&window, QStringLiteral("BtUnknown"));
    QString untouched = QStringLiteral("as before");
    LoadSkinImage(&window, &unknown, &untouched, false);
    EXPECT_EQ(untouched, QStringLiteral("as before"));
    EXPECT_TRUE(unknown.pixmap().isNull());
}

TEST_F(GuiSkin, AMissingOrBrokenPictureFileReachesTheCaller)
{
    window.setObjectName(QStringLiteral("Main"));
    for (const char *control : {"BtSkin", "BtLoad"}) {
        PictureControl picture(&window, QLatin1String(control));
        QString path;
        // A file that does not exist and a file that is no picture both throw FileError, and the
        // control keeps no picture.
        EXPECT_THROW(LoadSkinImage(&window, &picture, &path, false), FileError) << control;
        EXPECT_TRUE(picture.pixmap().isNull()) << control;
    }
}

TEST_F(GuiSkin, PicturesComeFromTheActiveDesignFolder)
{
    // The settings file lies under the app data folder, which must exist before the Skin value can
    // be written.
    QDir().mkpath(GetAppDataPath() + QStringLiteral("felsgrund/BVT"));
    auto settings = openSettings();
    settings->WriteString("Settings", "Skin", "Nacht");
    settings->UpdateFile();
    // The design named Nacht is expected to be found in a lower-case folder under gfx/custom,
    // ahead of the default design folder.
    const QString custom = folder.path(QStringLiteral("gfx/custom/nacht/button_close.jpg"));
    test::writePicture(custom);
    window.setObjectName(QStringLiteral("Main"));
    PictureControl control(&window, QStringLiteral("ImClose"));
    QString path;
    LoadSkinImage(&window, &control, &path, false);
    EXPECT_EQ(path, custom);
}

TEST_F(GuiSkin, HoverSwapsPicturesOnlyWhileTheControlIsEnabled)
{
    window.setObjectName(QStringLiteral("Main"));
    PictureControl control(&window, QStringLiteral("ImClose"), QRect(0, 0, 22, 22));
    // dressControls sets the normal picture before wireHover connects enter and leave, so leaving
    // restores the picture dressControls chose.
    dressControls(&window, {&control});
    wireHover(&window, &control);
    test::sendEnter(&control);
    EXPECT_EQ(control.picturePath(), design("button_close_on.jpg"));
    test::sendLeave(&control);
    EXPECT_EQ(control.picturePath(), design("button_close.jpg"));

    // Once the control is disabled, entering keeps the normal picture.
    control.setEnabled(false);
    test::sendEnter(&control);
    EXPECT_EQ(control.picturePath(), design("button_close.jpg"));
}

TEST(GuiStyle, ColoursHaveRedInTheLowestByte)
{
    struct Case {
        int32_t value;
        QColor expected;
    };
    // Trace: 0x123456 splits into 0x56 for red, 0x34 for green and 0x12 for blue; 5592405 is
    // 0x555555 and 16777215 is 0xFFFFFF.
    const Case cases[] = {
        {0xFF, QColor(255, 0, 0)},           {0xFF00, QColor(0, 255, 0)},
        {0xFF0000, QColor(0, 0, 255)},       {0x123456, QColor(0x56, 0x34, 0x12)},
        {5592405, QColor(0x55, 0x55, 0x55)}, {16777215, QColor(255, 255, 255)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(styleColor(c.value), c.expected) << c.value;
}

TEST_F(GuiSkin, ApplyStyleFontGivesTheLabelTheStyleFontAndColours)
{
    // Color uses a 0x prefix and Background a $ prefix; both are read as hex, so 0xFF gives red
    // text and $FF0000 a blue background.
    writeStyle("[Font]\r\nName=DejaVu Serif\r\nSize=12\r\nColor=0xFF\r\nBackground=$FF0000\r\n");
    QLabel label(&window);
    ApplyStyleFont(&label);
    EXPECT_EQ(label.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(label.font().pointSize(), 12);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0, 0, 255));
    // Without autoFillBackground the palette's Window colour would not be painted.
    EXPECT_TRUE(label.autoFillBackground());
}

TEST_F(GuiSkin, ApplyStyleFontFallsBackToTheStyleDefaults)
{
    // The Size value is no number and no other key is given, so every value checked below is the
    // style default.
    writeStyle("[Font]\r\nSize=groß\r\n");
    QLabel label(&window);
    ApplyStyleFont(&label);
    EXPECT_EQ(label.font().family(), QStringLiteral("Hemi Head 426"));
    EXPECT_EQ(label.font().pointSize(), 9);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0x55, 0x55, 0x55));
}

TEST_F(GuiSkin, InstallFontAcceptsOnlyAFontFileThatExists)
{
    // Neither a path that does not exist nor a file that holds no font installs.
    EXPECT_FALSE(InstallFont(design("nothing.ttf")));
    EXPECT_FALSE(InstallFont(design("font.ttf"))) << "a file that is no font";
    const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Without the system DejaVu file there is no known font to install, so the test goes through
    // BVT_SKIP_OR_FAIL.
    if (!QFile::exists(dejaVu))
        BVT_SKIP_OR_FAIL("no DejaVu font on this machine");
    const QString copy = design("style.ttf");
    // The font is copied into the design folder, so InstallFont is given a file there.
    ASSERT_TRUE(QFile::copy(dejaVu, copy));
    EXPECT_TRUE(InstallFont(copy));
}
