// The skill list window dressed with the packed demo: catalogue, language file, picture map,
// design pictures and skill pictures as the tool service delivers them. With BVT_SCREENSHOT set
// to a file name, the window with a selected skill is saved there as a picture.
#include "browsing/gui/mSkills.h"

#include "browsing/core/SkillGridModel.h"
#include "browsing/gui/SkillDetailPaneView.h"
#include "Pack.h"
#include "mainwindow/gui/mMain.h"
#include "network/core/ServicePaths.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "support/DemoTree.h"
#include "support/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace bvt::test {
namespace {

// Packs the demo into one temporary tree for the whole suite. Each test then dresses its own
// program folder from that tree, loads language, skin, catalogue and font, and shows a main window
// before it opens the skill list.
class SkillsDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created once and shared by every test in the suite; TearDownTestSuite deletes it.
        tree = new QTemporaryDir;
        // The packing error text is kept and checked in each SetUp, so a failed pack fails every
        // test with its message.
        packProblem = packDemoTree(tree->path(), false, &packed);
    }
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(packProblem.isEmpty()) << packProblem.toStdString();
        // dressFromTree returns an empty text on success; custom designs are left out.
        ASSERT_EQ(dressFromTree(tree->path(), folder, {.customDesigns = false}), QString());
        createProgramFolders();
        ASSERT_TRUE(LoadLanguageAndSkin());
        catalogue().LoadCatalogue();
        // The style font named by the design is installed before any window is built, so the
        // windows are laid out with it.
        InstallFont(GetDesignPath() + fromAnsi(GetStyleFontFile()));
        main = std::make_unique<TMain>();
        // The main window exists and is shown before the skill window is created in the test.
        main->show();
    }

    void TearDown() override
    {
        // The QPointer is null if the window already deleted itself, and deleting null does
        // nothing.
        delete window.data();
        // Runs any pending deleteLater before the main window is destroyed, so the skill window
        // goes first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
    }

    static QTemporaryDir *tree;
    static tool::PackResult packed;
    static QString packProblem;

    ProgramFolder folder;
    seams::RecordingScope recording;
    std::unique_ptr<TMain> main;
    QPointer<TSkills> window;
};

QTemporaryDir *SkillsDemo::tree = nullptr;
tool::PackResult SkillsDemo::packed;
QString SkillsDemo::packProblem;

TEST_F(SkillsDemo, TheDemoDressesTheWindowAndShowsASkillWithItsCosts)
{
    window = new TSkills;
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    // The grid holds one row per packed skill, which shows the whole catalogue loaded.
    EXPECT_EQ(window->grid()->rowCount(), packed.skills);
    for (PictureControl *control :
         {window->ImBackground, window->ImClose, window->ImBottom, window->BtCol1, window->BtCol5})
        EXPECT_FALSE(control->pixmap().isNull()) << control->objectName().toStdString();

    // The first skill with two or more costs, selected by a click on its name.
    int row = -1;
    // Counts the cost cells from Upkeep to Adrenaline that differ from "0" and stops at the first
    // row with two or more.
    for (int r = 0; r < catalogue().rowCount() && row < 0; ++r) {
        int costs = 0;
        for (int c = Catalogue::Upkeep; c <= Catalogue::Adrenaline; ++c)
            costs += catalogue().cell(c, r) != "0";
        if (costs >= 2)
            row = r;
    }
    ASSERT_GE(row, 0);
    // Clicks the centre of the row's name cell; the grid row equals the catalogue row because the
    // window opens in catalogue order.
    const QPoint at = window->StringGrid->visualRect(window->grid()->index(row, 0)).center();
    QWidget *viewport = window->StringGrid->viewport();
    // A press followed by a release, sent straight to the viewport, makes a full click without the
    // event loop.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    // The pane's picture comes from the skill pictures folder, not from the design.
    EXPECT_TRUE(window->ImBottom->picturePath().startsWith(folder.path(QStringLiteral("gfx/skills/"))));
    EXPECT_GT(window->bottomSkillNumber(), 0);
    EXPECT_GE(window->bottomPane()->costIcons().size(), 2);
    EXPECT_FALSE(window->MeBottom->toPlainText().isEmpty());

    const QString screenshot = qEnvironmentVariable("BVT_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        // Lets pending layout and paint events run before the grab, so the saved picture shows the
        // final state.
        processPendingEvents();
        EXPECT_TRUE(window->grab().save(screenshot));
    }
}

} // namespace
} // namespace bvt::test
