// The main window: its controls, its start sequence, its events and refusals, the design
// switch and its end, with the seams recording instead of showing boxes or opening anything.
#include "characters/core/ShareCode.h"
#include "characters/core/ShareLink.h"
#include "app/core/RecentFiles.h"
#include "platform/core/FileIdentity.h"
#include "app/gui/WindowOpener.h"
#include "mainwindow/gui/mMain.h"
#include "platform/core/FileError.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "support/GuiTestTools.h"
#include "support/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

// Records which window the main window asked for.
class RecordingOpener : public WindowOpener {
public:
    // Each request appends one tag to `opened` in call order; for a character or a code, the path
    // or code text follows the tag unchanged. The tests can therefore check exactly which string
    // the main window passed on.
    void openSkillList() override { opened << QStringLiteral("skills"); }
    void openNewCharacterDialog() override { opened << QStringLiteral("names"); }
    void openCharacter(const QString &path) override { opened << QStringLiteral("character ") + path; }
    void openUpdater() override { opened << QStringLiteral("updates"); }
    void openCharacterFromCode(const QString &code) override { opened << QStringLiteral("code ") + code; }
    void openCatalogueChanges() override { opened << QStringLiteral("changes"); }
    void openLibrary() override { opened << QStringLiteral("library"); }
    QStringList opened;
};

// File-name stems of the seven design buttons. SetUp pairs entry i with the control key at the
// same index of its own array, so both arrays must keep the same order and length.
const char *const kButtons[] = {"close", "min", "create", "load", "update", "list", "skin"};

class MainWindow : public ::testing::Test {
protected:
    // Order matters: the pictures, the design map and the language file must exist before
    // LoadLanguageAndSkin reads them. The catalogue must be loaded before any window is made, or
    // its buttons refuse with the missing-lists text.
    void SetUp() override
    {
        test::writeSmallProgramFolder(folder);
        createProgramFolders();
        // The background is listed under the Main section. Its picture, written below at 400x150,
        // gives the window the size that ControlsSitAtTheirPlaces expects.
        QByteArray map = "[Backgrounds]\nHello=1\n[Main]\nImBackground=form_main.jpg\n";
        const char *const controls[] = {"ImClose", "ImMinimize", "BtCreate", "BtLoad", "BtUpdate", "BtList", "BtSkin"};
        // For i = 0 this adds "ImClose=button_close.jpg" and "ImCloseOn=button_close_on.jpg", and
        // writes both pictures. Each control gets a normal picture and a hover picture.
        for (int i = 0; i < 7; ++i) {
            const QByteArray file = QByteArray("button_") + kButtons[i];
            map += QByteArray(controls[i]) + "=" + file + ".jpg\n" + controls[i] + "On=" + file + "_on.jpg\n";
            test::writePicture(design(file + ".jpg"));
            test::writePicture(design(file + "_on.jpg"));
        }
        folder.writeData(QStringLiteral("res/backgrounds.txt"), map);
        test::writePicture(design("form_main.jpg"), Qt::black, QSize(400, 150));
        // This picture is not named in the map. The offline test expects the update button to show
        // it.
        test::writePicture(design("button_update_off.jpg"));
        // These German texts are the ones the refusal tests compare against. The literal is split
        // after \xDF because a following "e" would otherwise be read as part of the hex escape.
        // The closing test expects that byte to come back as "ß", so the file is decoded one byte
        // per character.
        folder.writeData(QStringLiteral("res/languages.txt"),
                         "[Info]\nBVT=1\n[Deutsch]\nErrorLists=Listen fehlen\nErrorCloseUpdate=Updater offen\n"
                         "ErrorFileInUse=Datei offen\nErrorCloseWindows=Fenster offen\n"
                         "ErrorCloseChars=Bitte erst alle Charaktere schlie\xDF"
                         "en\n");
        // An ASSERT failing in SetUp skips the test body, so no test runs on a half-loaded skin or
        // an empty catalogue.
        ASSERT_TRUE(LoadLanguageAndSkin());
        catalogue().LoadCatalogue();
        ASSERT_TRUE(ListsLoaded());
        // The opener is set on the class, not on one window, so every TMain made in the test
        // reports to this fixture. TearDown clears it because the fixture's opener is destroyed
        // with the fixture.
        TMain::setWindowOpener(&opener);
    }

    void TearDown() override { TMain::setWindowOpener(nullptr); }

    QString design(const QByteArray &file) const
    {
        // The file name is taken as Latin-1 and appended to the design folder. The result is
        // compared with PictureControl::picturePath, so both must build the path the same way.
        return folder.path(QStringLiteral("gfx/design/")) + QString::fromLatin1(file);
    }

    // The window is shown, as a real start would show it. Returning a unique_ptr lets a test end
    // the window early with reset, which ItIsTheMainWindowOfTheRunWhileItExists relies on.
    std::unique_ptr<TMain> makeMain()
    {
        auto main = std::make_unique<TMain>();
        main->show();
        return main;
    }

    // UpdateFile writes the change to disk, so a window created afterwards reads the new value.
    void writeSettings(QByteArrayView section, QByteArrayView key, QByteArrayView value) const
    {
        auto settings = openSettings();
        settings->WriteString(section, key, value);
        settings->UpdateFile();
    }

    QStringList boxTexts() const { return test::shownBoxTexts(); }

    QList<Desktop::Action> desktopActions() const { return test::desktopActions(); }

    ProgramFolder folder;
    // Keeps message boxes, file dialogs and desktop actions recorded instead of performed for the
    // fixture's lifetime. boxTexts, desktopActions, Dialogs::shown and FileDialogs::requests read
    // these records.
    seams::RecordingScope recording;
    RecordingOpener opener;
};

} // namespace

TEST_F(MainWindow, ControlsSitAtTheirPlaces)
{
    auto main = makeMain();
    // Only the window size comes from the background picture. The rectangles below are fixed
    // places that do not depend on the pictures written in SetUp.
    bvt::test::expectSkinnedWindow(main.get(), QStringLiteral("Main"), QStringLiteral("Brevant - Hauptfenster"),
                                   QSize(400, 150));
    EXPECT_EQ(main->pos(), QPoint(0, 0));
    bvt::test::expectControlsAtTheirPlaces({
        {main->ImBackground, "ImBackground", QRect(0, 0, 400, 150)},
        {main->ImClose, "ImClose", QRect(368, 8, 22, 22)},
        {main->ImMinimize, "ImMinimize", QRect(344, 8, 22, 22)},
        {main->BtCreate, "BtCreate", QRect(120, 40, 129, 23)},
        {main->BtLoad, "BtLoad", QRect(256, 40, 129, 23)},
        {main->BtUpdate, "BtUpdate", QRect(120, 72, 129, 23)},
        {main->BtList, "BtList", QRect(256, 72, 129, 23)},
        {main->CbSkin, "CbSkin", QRect(120, 104, 129, 21)},
        {main->BtSkin, "BtSkin", QRect(256, 104, 129, 23)},
    });
    EXPECT_TRUE(main->CbSkin->isEditable());
    // "standard" is the first entry even though no custom design folder exists in this test.
    EXPECT_EQ(main->CbSkin->itemText(0), QStringLiteral("standard"));
    EXPECT_EQ(main->ImBackground->picturePath(), design("form_main.jpg"));
    EXPECT_EQ(main->BtSkin->picturePath(), design("button_skin.jpg"));
    // No res/info.txt is written here. The browser timer stays idle and the address stays empty.
    EXPECT_FALSE(main->TiBrowser->isActive());
    EXPECT_TRUE(main->InfoPageAddress.isEmpty());
}

TEST_F(MainWindow, ItIsTheMainWindowOfTheRunWhileItExists)
{
    auto main = makeMain();
    // Both lookups point at the live window. After destruction both return null, so no stale
    // pointer to a destroyed window remains.
    EXPECT_EQ(theWindow<TMain>(), main.get());
    EXPECT_EQ(WindowMagnet::mainWindow(), main.get());
    main.reset();
    EXPECT_EQ(theWindow<TMain>(), nullptr);
    EXPECT_EQ(WindowMagnet::mainWindow(), nullptr);
}

TEST_F(MainWindow, AMissingDesignPictureEndsTheCreation)
{
    // Removing one picture that the map names makes the constructor throw FileError. The window
    // then stays unregistered, so a failed creation leaves no main window behind.
    QFile::remove(design("button_list.jpg"));
    EXPECT_THROW(TMain(), FileError);
    EXPECT_EQ(theWindow<TMain>(), nullptr);
}

TEST_F(MainWindow, ButtonsOpenWindowsOrRefuseWithTheLanguageText)
{
    // One row per button click: the window flags set before the click, then the expected box text,
    // the window asked for, and whether the window already open was brought to the front.
    struct Case {
        const char *button;
        bool updaterOpen, skillsOpen;
        int editors;
        bool listsLoaded;
        const char *message; // shown text, or null
        const char *opened;  // window asked for, or null
        bool front;
    };
    // Read row by row, these rows show several rules. The list button first brings an open skill
    // list to the front, even while the updater is open. The update button brings an open updater
    // to the front and refuses while any editor or the skill list is open. It also opens without
    // loaded lists, while create, load and list refuse without them.
    const Case cases[] = {
        {"create", true, false, 0, true, "Updater offen", nullptr, false},
        {"create", false, false, 0, false, "Listen fehlen", nullptr, false},
        {"create", false, true, 3, true, nullptr, "names", false},
        {"load", true, false, 0, true, "Updater offen", nullptr, false},
        {"load", false, false, 0, false, "Listen fehlen", nullptr, false},
        {"list", true, true, 0, true, nullptr, nullptr, true},
        {"list", true, false, 0, true, "Updater offen", nullptr, false},
        {"list", false, false, 0, false, "Listen fehlen", nullptr, false},
        {"list", false, false, 2, true, nullptr, "skills", false},
        {"update", true, false, 0, true, nullptr, nullptr, true},
        {"update", false, false, 1, true, "Fenster offen", nullptr, false},
        {"update", false, true, 0, true, "Fenster offen", nullptr, false},
        {"update", false, false, 0, false, nullptr, "updates", false},
    };
    for (const Case &c : cases) {
        seams::clearRecords();
        opener.opened.clear();
        // An earlier row may have cleared the catalogue. A row that needs the lists reloads them,
        // so the outcome does not depend on row order.
        if (!c.listsLoaded)
            catalogue().clear();
        else if (!ListsLoaded())
            catalogue().LoadCatalogue();
        // A fresh window for each row keeps the flags of one row from leaking into the next. The
        // flags are set after construction, directly on the members the click handlers read.
        auto main = makeMain();
        main->UpdaterOpen = c.updaterOpen;
        main->SkillsOpen = c.skillsOpen;
        main->EditorCount = c.editors;
        const QString button = QLatin1String(c.button);
        // Any name other than create, load or list means the update button.
        PictureControl *target = button == QLatin1String("create") ? main->BtCreate
                                 : button == QLatin1String("load") ? main->BtLoad
                                 : button == QLatin1String("list") ? main->BtList
                                                                   : main->BtUpdate;
        test::sendClick(target);
        // Describes the row in each failure message, since all rows share the same EXPECT lines.
        const QString what = button
                             + QStringLiteral(" updater=%1 skills=%2 editors=%3 lists=%4")
                                   .arg(c.updaterOpen)
                                   .arg(c.skillsOpen)
                                   .arg(c.editors)
                                   .arg(c.listsLoaded);
        EXPECT_EQ(boxTexts(), c.message ? QStringList{QLatin1String(c.message)} : QStringList()) << what.toStdString();
        EXPECT_EQ(opener.opened, c.opened ? QStringList{QLatin1String(c.opened)} : QStringList()) << what.toStdString();
        EXPECT_EQ(desktopActions().contains(Desktop::Action::BringToFront), c.front) << what.toStdString();
        // Every load row in the table is refused, so no row reaches the file dialog.
        EXPECT_TRUE(FileDialogs::requests().isEmpty()) << "no dialog after a refusal: " << what.toStdString();
    }
}

TEST_F(MainWindow, LoadingOpensAnEditorOncePerFile)
{
    auto main = makeMain();
    const QString path = folder.path(QStringLiteral("Held.fcd"));
    // The queued name is what the next file dialog returns. Without one queued, the dialog counts
    // as cancelled.
    FileDialogs::queueFileName(path);
    test::sendClick(main->BtLoad);
    ASSERT_EQ(FileDialogs::requests().size(), 1);
    EXPECT_EQ(FileDialogs::requests().at(0).kind, FileDialogs::Kind::Open);
    EXPECT_EQ(FileDialogs::requests().at(0).filter, QStringLiteral("Charakter (*.fcd)|*.fcd"));
    EXPECT_EQ(FileDialogs::requests().at(0).defaultSuffix, QStringLiteral("fcd"));
    EXPECT_EQ(main->OpenFiles, QStringList{path});
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("character ") + path});

    // The detour through res/.. names the same file. It is recognised as already open and refused
    // with "Datei offen" without asking the opener again.
    FileDialogs::queueFileName(folder.path(QStringLiteral("res/../Held.fcd")));
    test::sendClick(main->BtLoad);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Datei offen")});
    EXPECT_EQ(main->OpenFiles, QStringList{path});
    EXPECT_EQ(opener.opened.size(), 1);

    test::sendClick(main->BtLoad); // cancelled: nothing queued
    // Three dialogs were requested: the first load, the refused second one and this cancelled one.
    // A cancel shows no box, so the single box is still the "Datei offen" refusal.
    EXPECT_EQ(FileDialogs::requests().size(), 3);
    EXPECT_EQ(main->OpenFiles.size(), 1);
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(Dialogs::shown().size(), 1);

    // Another file where letter case counts.
    FileDialogs::queueFileName(folder.path(QStringLiteral("HELD.fcd")));
    test::sendClick(main->BtLoad);
    EXPECT_EQ(main->OpenFiles, (QStringList{path, folder.path(QStringLiteral("HELD.fcd"))}));
    EXPECT_EQ(opener.opened.size(), 2);
}

TEST_F(MainWindow, TheOpenDialogStartsInTheFolderOfTheLastCharacter)
{
    auto main = makeMain();
    test::sendClick(main->BtLoad); // cancelled
    ASSERT_EQ(FileDialogs::requests().size(), 1);
    // Before any file has been chosen, the dialog starts in the home folder.
    EXPECT_EQ(FileDialogs::requests().at(0).startFolder, QDir::homePath()) << "nothing chosen yet";

    // cleanPath gives the same form as the folder taken from the chosen file, so the comparisons
    // below match exactly.
    const QString chars = QDir::cleanPath(folder.path(QStringLiteral("Charaktere")));
    ASSERT_TRUE(QDir().mkpath(chars));
    FileDialogs::queueFileName(chars + QStringLiteral("/Held.fcd"));
    test::sendClick(main->BtLoad);
    test::sendClick(main->BtLoad); // cancelled: the folder stays
    test::sendClick(main->BtLoad);
    // Request 1 chooses Held.fcd, while requests 2 and 3 are cancelled. Both later dialogs start
    // in its folder, so a cancel does not reset the remembered folder.
    ASSERT_EQ(FileDialogs::requests().size(), 4);
    EXPECT_EQ(FileDialogs::requests().at(2).startFolder, chars);
    EXPECT_EQ(FileDialogs::requests().at(3).startFolder, chars);
}

TEST_F(MainWindow, ClosingIsRefusedWhileEditorsAreOpen)
{
    folder.writeRaw(QStringLiteral("tmp/BVT.dat"), "x");
    auto main = makeMain();
    // Counts one open editor, which is enough to block closing.
    main->CountEditor(true);
    test::sendClick(main->ImClose);
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown().at(0).kind, Dialogs::Kind::Message);
    EXPECT_EQ(Dialogs::shown().at(0).text, QString::fromUtf8("Bitte erst alle Charaktere schließen"));
    // The refusal leaves the temporary files in place and requests no program end.
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/BVT.dat")));
    EXPECT_FALSE(desktopActions().contains(Desktop::Action::EndProgram));
}

TEST_F(MainWindow, ClosingWithOnlyTheSkillListAndTheUpdaterOpenEndsTheProgram)
{
    // Three of these are removed on close. tmp/other.txt shows that the cleanup touches only those
    // names and not the whole folder.
    for (const char *name : {"tmp/BVT.dat", "tmp/update.dat", "tmp/info.txt", "tmp/other.txt"})
        folder.writeRaw(QLatin1String(name), "x");
    auto main = makeMain();
    // Neither an open skill list nor an open updater blocks closing. Only editors do.
    main->SetSkillsOpen(true);
    main->SetUpdaterOpen(true);
    test::sendClick(main->ImClose);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    // The program end is the only desktop action and no dialog appears, so nothing asks the user
    // first.
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::EndProgram});
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/BVT.dat")));
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/update.dat")));
    EXPECT_FALSE(folder.exists(QStringLiteral("tmp/info.txt")));
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/other.txt")));
}

TEST_F(MainWindow, TheDesignSwitchStoresTheNameInLowerCaseAndRestarts)
{
    auto main = makeMain();
    // The edit text is used even though it is not an item in the list.
    main->CbSkin->setEditText(QStringLiteral("Dunkel Blau"));
    test::sendClick(main->BtSkin);
    // "Dunkel Blau" is stored as "dunkel blau". The case is lowered and the space is kept.
    EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", ""), "dunkel blau");
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown().at(0).kind, Dialogs::Kind::Information);
    EXPECT_EQ(Dialogs::shown().at(0).text, QStringLiteral("Das Programm wird nun neugestartet."));
    // The information box comes first, then update.exe is started and the program ends, in that
    // order.
    ASSERT_EQ(Desktop::records().size(), 2);
    EXPECT_EQ(Desktop::records().at(0).action, Desktop::Action::StartProgram);
    EXPECT_EQ(Desktop::records().at(0).argument, programPath(QStringLiteral("update.exe")));
    EXPECT_EQ(Desktop::records().at(1).action, Desktop::Action::EndProgram);
}

TEST_F(MainWindow, TheSkinBoxOffersStandardAndTheCustomDesigns)
{
    // Stored with a capital letter, while the folder list below shows names in lower case.
    writeSettings("Settings", "Skin", "Nacht");
    QDir().mkpath(folder.path(QStringLiteral("gfx/custom/Nacht")));
    QDir().mkpath(folder.path(QStringLiteral("gfx/custom/wald")));
    // A folder whose name starts with a dot is not offered.
    QDir().mkpath(folder.path(QStringLiteral("gfx/custom/.verborgen")));
    auto main = makeMain();
    QStringList items;
    for (int i = 0; i < main->CbSkin->count(); ++i)
        items << main->CbSkin->itemText(i);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0), QStringLiteral("standard"));
    items.removeFirst();
    // Only "standard" has a fixed place. The order of the custom designs is not checked, so the
    // rest is sorted first.
    items.sort();
    EXPECT_EQ(items, (QStringList{QStringLiteral("nacht"), QStringLiteral("wald")}));
    // The current text shows the stored value as read, not lowered to match the list entry.
    EXPECT_EQ(main->CbSkin->currentText(), QStringLiteral("Nacht")) << "the value as read";
}

TEST_F(MainWindow, TheInformationPageOpensHalfASecondAfterTheStartOncePerNotice)
{
    const QByteArray page = "http://127.0.0.1/info/neu.html";
    folder.writeData(QStringLiteral("res/info.txt"), "[Info]\nUpdateInfo=" + page + "\n");
    {
        auto main = makeMain();
        // The address comes from the UpdateInfo key in res/info.txt, read while the window is
        // built.
        EXPECT_EQ(main->InfoPageAddress, page);
        EXPECT_TRUE(main->TiBrowser->isActive());
        EXPECT_EQ(main->TiBrowser->interval(), 500);
        // Viewed is written at construction, before the page opens. A later start therefore skips
        // the notice even if the timer never fired.
        EXPECT_EQ(openSettings()->ReadString("Web", "Viewed", ""), page);
        EXPECT_TRUE(Desktop::records().isEmpty()) << "not before the timer fires";
        // Calling the timer slot directly stands for the 500 ms timeout. The slot stops the timer,
        // so the page opens once.
        main->TiBrowserTimer();
        EXPECT_FALSE(main->TiBrowser->isActive());
        ASSERT_EQ(Desktop::records().size(), 1);
        EXPECT_EQ(Desktop::records().at(0).action, Desktop::Action::OpenWebAddress);
        EXPECT_EQ(Desktop::records().at(0).argument, fromAnsi(page));
    }
    auto again = makeMain(); // the same notice at the next start
    // Viewed now equals the notice address, so the second window neither stores it nor starts the
    // timer.
    EXPECT_TRUE(again->InfoPageAddress.isEmpty());
    EXPECT_FALSE(again->TiBrowser->isActive());
}

TEST_F(MainWindow, NoInformationPageAndNoSettingsWrittenWhenItIsNotDue)
{
    struct Case {
        const char *label;
        bool offline;
        const char *show;
        const char *viewed;
    };
    // Each row gives one reason to stay quiet: Show set to "True", running offline, or Viewed
    // already equal to the notice address.
    const Case cases[] = {
        {"Show True", false, "True", "none"},
        {"offline", true, "true", "none"},
        {"already viewed", false, "true", "http://127.0.0.1/info/neu.html"},
    };
    folder.writeData(QStringLiteral("res/info.txt"), "[Info]\nUpdateInfo=http://127.0.0.1/info/neu.html\n");
    for (const Case &c : cases) {
        auto settings = openSettings();
        settings->WriteString("Web", "Show", c.show);
        settings->WriteString("Web", "Viewed", c.viewed);
        settings->UpdateFile();
        // The file bytes are taken after the row's own values are written. Any change the window
        // makes, even rewriting the same values, fails the comparison.
        QFile file(settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // The run state outlives each window. The third row sets Offline back to false, so only
        // its Viewed value keeps the page closed.
        runState().Offline = c.offline;
        auto main = makeMain();
        EXPECT_TRUE(main->InfoPageAddress.isEmpty()) << c.label;
        EXPECT_FALSE(main->TiBrowser->isActive()) << c.label;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << c.label;
    }
}

TEST_F(MainWindow, AnInformationAddressThatIsNoWebPageIsNotOpened)
{
    // A file: address is not a web page, so firing the timer opens nothing.
    folder.writeData(QStringLiteral("res/info.txt"), "[Info]\nUpdateInfo=file:///bin/sh\n");
    auto main = makeMain();
    // The slot is called without checking whether the timer was started. The refusal therefore
    // happens in the slot itself.
    main->TiBrowserTimer();
    EXPECT_TRUE(Desktop::records().isEmpty());
}

TEST_F(MainWindow, OfflineTheUpdateButtonShowsItsOffPictureAndIgnoresTheMouse)
{
    runState().Offline = true;
    auto main = makeMain();
    const QString off = design("button_update_off.jpg");
    // While offline the button is disabled from the start and shows the off picture instead of its
    // normal one.
    EXPECT_FALSE(main->BtUpdate->isEnabled());
    EXPECT_EQ(main->BtUpdate->picturePath(), off);
    test::sendEnter(main->BtUpdate);
    // Hovering keeps the off picture. The hover swap does not apply to a disabled button.
    EXPECT_EQ(main->BtUpdate->picturePath(), off);
    test::sendClick(main->BtUpdate);
    test::sendLeave(main->BtUpdate);
    EXPECT_EQ(main->BtUpdate->picturePath(), off);
    // The click is ignored entirely: nothing is opened and no refusal box is shown.
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(MainWindow, ButtonsShowTheirHoverPictureWhileTheMouseIsOverThem)
{
    auto main = makeMain();
    const struct {
        PictureControl *button;
        const char *file;
    } buttons[] = {{main->ImClose, "close"}, {main->ImMinimize, "min"},  {main->BtCreate, "create"},
                   {main->BtLoad, "load"},   {main->BtUpdate, "update"}, {main->BtList, "list"},
                   {main->BtSkin, "skin"}};
    for (const auto &b : buttons) {
        const QByteArray file = QByteArray("button_") + b.file;
        // Entering switches to the _on picture and leaving restores the normal one. Each button is
        // checked on its own, so one failing swap is named by its file.
        test::sendEnter(b.button);
        EXPECT_EQ(b.button->picturePath(), design(file + "_on.jpg"));
        test::sendLeave(b.button);
        EXPECT_EQ(b.button->picturePath(), design(file + ".jpg"));
    }
}

TEST_F(MainWindow, TheMinimizeButtonMinimizesTheProgram)
{
    auto main = makeMain();
    test::sendClick(main->ImMinimize);
    // Minimizing is requested from the desktop as the only action.
    EXPECT_EQ(desktopActions(), QList<Desktop::Action>{Desktop::Action::Minimize});
}

namespace {

// The texts of a menu's entries (the section title and separators left out).
QStringList entryTexts(QMenu *menu)
{
    // Separators have empty text and would shift every index, so they are skipped.
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

} // namespace

TEST_F(MainWindow, KeysOpenTheNewCharacterDialogTheOpenDialogTheLibraryAndACodeFromEveryWindow)
{
    auto main = makeMain();
    const struct {
        QKeyCombination key;
        const char *opened;
    } keys[] = {
        {Qt::CTRL | Qt::Key_N, "names"}, {Qt::CTRL | Qt::Key_O, "character "}, {Qt::CTRL | Qt::Key_B, "library"}};
    // Ctrl+O opens the file dialog, which takes this queued name, so the opener receives
    // "character " and the path.
    FileDialogs::queueFileName(folder.path(QStringLiteral("Held.fcd")));
    for (const auto &k : keys) {
        QAction *action = test::actionForKey(main.get(), QKeySequence(k.key));
        ASSERT_NE(action, nullptr);
        // The application shortcut context makes a key work while any window of the application is
        // active, not only the main window.
        EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
        action->trigger();
        EXPECT_TRUE(opener.opened.last().startsWith(QLatin1String(k.opened))) << opener.opened.last().toStdString();
    }
    // Only the existence of these two keys is checked here. The clipboard and menu tests exercise
    // what they do.
    ASSERT_NE(test::actionForKey(main.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)), nullptr);
    ASSERT_NE(test::actionForKey(main.get(), QKeySequence(Qt::Key_Menu)), nullptr);
}

TEST_F(MainWindow, ACodeOnTheClipboardOpensAnEditorOrIsExplained)
{
    auto main = makeMain();
    CharacterData shared;
    shared.name = "Fremder";
    const QString code = makeShareCode(shared);
    // The code is surrounded by spaces and a newline to test handling of text around it.
    QGuiApplication::clipboard()->setText(QStringLiteral("  ") + code + QStringLiteral("\n"));
    main->OpenFromClipboard();
    // The opener receives the clipboard text unchanged, spaces and newline included. The tag and
    // the two spaces make three spaces in a row.
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("code   ") + code + QStringLiteral("\n")});
    EXPECT_TRUE(boxTexts().isEmpty());

    // A valid prefix somewhere in the text is not enough. The box explains what a code must start
    // with.
    QGuiApplication::clipboard()->setText(QStringLiteral("Schau mal: BVT1:kaputt"));
    main->OpenFromClipboard();
    EXPECT_EQ(boxTexts(), QStringList{QString::fromUtf8("Das ist kein Charakter-Code: Ein Code beginnt mit „BVT1:“.")});
    EXPECT_EQ(opener.opened.size(), 1);

    // Refused like a new character while the updater is open.
    QGuiApplication::clipboard()->setText(code);
    main->SetUpdaterOpen(true);
    // The updater check refuses even a valid code, with the same text as for a new character.
    main->OpenFromClipboard();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Updater offen"));
    EXPECT_EQ(opener.opened.size(), 1);
}

TEST_F(MainWindow, ALinkOrABrevantAddressOnTheClipboardOpensLikeItsCode)
{
    auto main = makeMain();
    CharacterData shared;
    shared.name = "Fremder";
    const QString code = makeShareCode(shared);
    // A share link, a brevant: address and any web address whose fragment holds the code are all
    // accepted. Each one is passed on as copied.
    for (const QString &text : {shareLinkOf(code), QStringLiteral("brevant:") + code,
                                QStringLiteral("https://irgendwo.example/bvt/code/#") + code}) {
        QGuiApplication::clipboard()->setText(text);
        main->OpenFromClipboard();
        EXPECT_EQ(opener.opened.last(), QStringLiteral("code ") + text);
    }
    EXPECT_TRUE(boxTexts().isEmpty());

    // A link whose fragment is no code is refused as the code would be.
    QGuiApplication::clipboard()->setText(QStringLiteral("brevant:BVT1:kaputt!"));
    main->OpenFromClipboard();
    EXPECT_EQ(boxTexts(), QStringList{QString::fromUtf8("Der Charakter-Code ist beschädigt oder unvollständig.")});
    EXPECT_EQ(opener.opened.size(), 3);
}

TEST_F(MainWindow, TheContextMenuOffersTheLastCharactersAndDropsOnesThatAreGone)
{
    folder.writeRaw(QStringLiteral("chars/alt.fcd"), "x");
    // The ampersand in the name checks that the menu shows it literally. Qt doubles it, since a
    // single & marks a shortcut letter.
    folder.writeRaw(QStringLiteral("chars/neu & mehr.fcd"), "x");
    const QString old = fileIdentity(folder.path(QStringLiteral("chars/alt.fcd")));
    const QString young = fileIdentity(folder.path(QStringLiteral("chars/neu & mehr.fcd")));
    addRecentFile(old);
    addRecentFile(young);
    auto main = makeMain();

    std::unique_ptr<QMenu> menu(main->createContextMenu());
    const QStringList texts = entryTexts(menu.get());
    // Ten fixed entries followed by the two recent characters, newest first.
    ASSERT_EQ(texts.size(), 12) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.mid(0, 10),
              (QStringList{QStringLiteral("Neuer Charakter"), QStringLiteral("Charakter laden ..."),
                           QString::fromUtf8("Charakter aus Code öffnen"), QStringLiteral("Charaktere ..."),
                           QStringLiteral("Fertigkeitenliste"), QStringLiteral("Updates"),
                           QString::fromUtf8("Katalogänderungen"), QStringLiteral("Design wechseln"),
                           QStringLiteral("Minimieren"), QString::fromUtf8("Schließen")}));
    // The shown numbers start at 1 with a shortcut letter. Each entry is followed by a bracketed
    // part that is not checked here.
    EXPECT_TRUE(texts[10].startsWith(QStringLiteral("&1  neu && mehr.fcd  ("))) << texts[10].toStdString();
    EXPECT_TRUE(texts[11].startsWith(QStringLiteral("&2  alt.fcd  ("))) << texts[11].toStdString();

    // Action names start at 0, so "Recent1" is the second entry, the older alt.fcd. Pending events
    // are processed before checking, so an open that is queued also completes.
    menu->findChild<QAction *>(QStringLiteral("Recent1"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("character ") + old});
    EXPECT_EQ(main->OpenFiles, QStringList{old});
    // A recent file that is already open is refused like a second load.
    main->OpenRecentFile(old);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Datei offen")});

    ASSERT_TRUE(QFile::remove(young));
    // The file is gone, so the box names it and the entry is dropped from the list. Nothing is
    // opened and the older entry stays.
    main->OpenRecentFile(young);
    EXPECT_EQ(boxTexts().last(), QString::fromUtf8("Die Datei „%1“ gibt es nicht mehr. Sie wurde aus der Liste der "
                                                   "zuletzt geöffneten Charaktere entfernt.")
                                     .arg(young));
    EXPECT_EQ(readRecentFiles(), QStringList{old});
    EXPECT_EQ(opener.opened.size(), 1);

    removeRecentFile(old);
    menu.reset(main->createContextMenu());
    // With the list empty, a placeholder entry ends the menu.
    EXPECT_EQ(entryTexts(menu.get()).last(), QStringLiteral("(keine)"));
}

TEST_F(MainWindow, TheMenuKeyOpensTheMenuWhoseEntriesTheArrowKeysReach)
{
    folder.writeRaw(QStringLiteral("chars/alt.fcd"), "x");
    folder.writeRaw(QStringLiteral("chars/neu.fcd"), "x");
    const QString old = fileIdentity(folder.path(QStringLiteral("chars/alt.fcd")));
    addRecentFile(old);
    addRecentFile(fileIdentity(folder.path(QStringLiteral("chars/neu.fcd"))));
    auto main = makeMain();
    // The window must be active for the key presses to reach it.
    ASSERT_TRUE(test::activate(main.get()));
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), Qt::SHIFT | Qt::Key_F10}) {
        test::pressKey(key);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << QKeySequence(key).toString().toStdString();
        // Both keys open the popup under the load button, at its lower left corner in screen
        // coordinates.
        EXPECT_EQ(menu->pos(), main->BtLoad->mapToGlobal(QPoint(0, main->BtLoad->height())));
        test::pressKey(QKeyCombination(Qt::Key_Escape));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // Up from the top reaches the last entry, the oldest character.
    test::pressKey(QKeyCombination(Qt::Key_Menu));
    // The active entry wraps from the top to the bottom. The last entry is the oldest recent file,
    // alt.fcd.
    test::pressKey(QKeyCombination(Qt::Key_Up));
    test::pressKey(QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("character ") + old});
}

TEST_F(MainWindow, TheChangesMarkerShowsWhileAnEarlierSkillListIsKept)
{
    auto main = makeMain();
    // Without an earlier skill list, the marker stays hidden.
    EXPECT_TRUE(main->BtChanges->isHidden());

    // This design has no picture for the marker: it shows its text in the style colours.
    folder.writeRaw(QStringLiteral("res/skills.prev.txt"), "earlier");
    // The marker is decided when the window is built, so a new window is needed after the file is
    // written.
    main = makeMain();
    ASSERT_TRUE(main->BtChanges->isVisible());
    EXPECT_TRUE(main->BtChanges->picturePath().isEmpty());
    ASSERT_FALSE(main->BtChanges->pixmap().isNull());
    // Without a picture the marker's image is drawn to the control's own size.
    EXPECT_EQ(main->BtChanges->pixmap().size(), main->BtChanges->size());
    test::sendClick(main->BtChanges);
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("changes")});
}

TEST_F(MainWindow, OpeningACharacterFileFollowsTheRulesOfLoading)
{
    auto main = makeMain();
    const QString path = folder.path(QStringLiteral("held.fcd"));
    main->SetUpdaterOpen(true);
    // Returns false when refused. The updater check applies here as it does to the load button.
    EXPECT_FALSE(main->openCharacterFile(path));
    main->SetUpdaterOpen(false);
    EXPECT_TRUE(main->openCharacterFile(path));
    // The second open of the same file is refused as already open.
    EXPECT_FALSE(main->openCharacterFile(path));
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("Updater offen"), QStringLiteral("Datei offen")}));
    // The file is stored and passed on by its fileIdentity form, not by the path given.
    EXPECT_EQ(main->OpenFiles, QStringList{fileIdentity(path)});
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("character ") + fileIdentity(path)});
}
