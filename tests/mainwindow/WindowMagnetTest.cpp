// The window magnet: the snapping rule, the glue rule, and both at work on real windows.
#include "platform/gui/SkinnedWindow.h"
#include "platform/gui/WindowMagnet.h"
#include "support/GuiTestTools.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace bvt;

namespace {

const QRect kScreen(0, 0, 1280, 1024);
const QRect kMain(100, 100, 400, 150); // right edge 500, bottom edge 250

// The screen is an area to stay inside, so edges snap to it from within. The main window is an
// area to stay outside, so edges snap against it from without.
QList<SnapArea> screenAndMain() { return {{kScreen, SnapArea::Side::Inside}, {kMain, SnapArea::Side::Outside}}; }

} // namespace

TEST(WindowMagnetRule, EdgesWithin25PixelsSnapToTheScreenAndTheMainWindow)
{
    struct Case {
        const char *label;
        QRect window;
        QPoint expected;
    };
    // Snapping to the screen's right and bottom works like this: the window (1070,915,200,100)
    // ends at 1270 and 1015, which are 10 and 9 pixels from 1280 and 1024, so it moves to
    // (1080,924). The main window's lines pull only a window near it. At y 600, far below the main
    // window, its side lines do not move x = 110.
    const Case cases[] = {
        {"near the screen's left and top", QRect(10, 24, 200, 100), QPoint(0, 0)},
        {"25 pixels away still snaps", QRect(25, 700, 200, 100), QPoint(0, 700)},
        {"26 pixels away does not", QRect(26, 700, 200, 100), QPoint(26, 700)},
        {"near the screen's right and bottom", QRect(1070, 915, 200, 100), QPoint(1080, 924)},
        {"below the main window, slightly off", QRect(112, 262, 300, 150), QPoint(100, 250)},
        {"beside the main window on the right, tops lined up", QRect(520, 120, 300, 150), QPoint(500, 100)},
        {"beside the main window on the left, bottoms lined up", QRect(35, 180, 80, 60), QPoint(20, 190)},
        {"above the main window", QRect(300, 45, 150, 30), QPoint(300, 70)},
        {"far below the main window: its side lines do not pull", QRect(110, 600, 300, 150), QPoint(110, 600)},
        {"far right of the main window: its top line does not pull", QRect(800, 110, 200, 100), QPoint(800, 110)},
        {"exactly on an edge stays", QRect(100, 250, 300, 150), QPoint(100, 250)},
    };
    for (const Case &c : cases) {
        const QRect snapped = snap(c.window, screenAndMain(), 25);
        EXPECT_EQ(snapped.topLeft(), c.expected) << c.label;
        // Snapping only moves the window and never changes its size.
        EXPECT_EQ(snapped.size(), c.window.size()) << c.label;
    }
}

TEST(WindowMagnetRule, TheNearestEdgeWins)
{
    // Left edge 10 from the screen's left, right edge 5 from the main window's left.
    const QList<SnapArea> areas{{QRect(0, 0, 1000, 1000), SnapArea::Side::Inside},
                                {QRect(115, 200, 100, 300), SnapArea::Side::Outside}};
    // The right edge at 110 is 5 from the main window's left at 115, which is closer than the 10
    // to the screen's left, so the window moves 5 to the right.
    EXPECT_EQ(snap(QRect(10, 320, 100, 50), areas, 25).topLeft(), QPoint(15, 320));
}

TEST(WindowMagnetRule, GlueNeedsAnEdgeExactlyOnTheMainWindowsOppositeEdge)
{
    struct Case {
        QRect window;
        bool glued;
    };
    // Only the edge line is compared. (700,250) lies right of the main window's right edge at 500,
    // and (50,600) lies far below it, yet both are glued. An edge one pixel off, or a shared
    // same-side edge, does not count.
    const Case cases[] = {
        {QRect(500, 400, 50, 50), true},  // left on the main window's right
        {QRect(700, 250, 50, 50), true},  // top on its bottom
        {QRect(50, 600, 50, 50), true},   // right on its left
        {QRect(300, 50, 50, 50), true},   // bottom on its top
        {QRect(501, 100, 50, 50), false}, // one pixel off
        {QRect(100, 100, 50, 50), false}, // same left edge is no glue
        {QRect(120, 251, 300, 150), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isGluedTo(c.window, kMain), c.glued) << c.window.x() << "," << c.window.y();
}

class WindowMagnetAtWork : public ::testing::Test {
protected:
    // A real main window at (100,100) with glue on is registered. The screen must be at least
    // 700×560 so the positions used below fit on it.
    void SetUp() override
    {
        main.move(100, 100);
        main.show();
        WindowMagnet::setMainWindow(&main);
        screen = main.screen()->availableGeometry();
        ASSERT_GE(screen.width(), 700);
        ASSERT_GE(screen.height(), 560);
    }
    // Unregisters the main window, which is destroyed with the fixture, so no dangling pointer to
    // it stays registered.
    void TearDown() override { WindowMagnet::setMainWindow(nullptr); }

    SkinnedWindow main{QStringLiteral("Main"), {}, QSize(400, 150), WindowMagnet::Glue::On};
    QRect screen;
};

TEST_F(WindowMagnetAtWork, DraggingSnapsToTheMainWindow)
{
    SkinnedWindow names(QStringLiteral("Names"), {}, QSize(200, 100));
    names.show();
    // (112,262) is 12 pixels from the main window's left and bottom, so the window snaps to
    // (100,250). The spot (300,400) is near no edge and is kept as given.
    WindowMagnet::dragWindowTo(&names, QPoint(112, 262));
    EXPECT_EQ(names.pos(), QPoint(100, 250));
    WindowMagnet::dragWindowTo(&names, QPoint(300, 400));
    EXPECT_EQ(names.pos(), QPoint(300, 400));
    names.magnet()->setActive(false);
    WindowMagnet::dragWindowTo(&names, QPoint(112, 262));
    EXPECT_EQ(names.pos(), QPoint(112, 262)) << "an inactive magnet does not snap";
}

TEST_F(WindowMagnetAtWork, TheMainWindowCarriesTheWindowsGluedToIt)
{
    SkinnedWindow below(QStringLiteral("Skills"), {}, QSize(200, 100));
    SkinnedWindow beside(QStringLiteral("Updates"), {}, QSize(100, 100));
    SkinnedWindow loose(QStringLiteral("Character"), {}, QSize(100, 100));
    // `below` lands at (100,250) and `beside` at (500,120), whose left edge lies on the main
    // window's right edge, so both are glued. `loose` touches no edge of the main window.
    below.placeBelowMainWindow();
    WindowMagnet::placeWindow(&beside, QPoint(500, 120));
    WindowMagnet::placeWindow(&loose, QPoint(560, 400));
    for (QWidget *w : {static_cast<QWidget *>(&below), static_cast<QWidget *>(&beside), static_cast<QWidget *>(&loose)})
        w->show();
    // Lets the shown windows settle before their positions are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(below.pos(), QPoint(100, 250));

    // The main window moves by (60,40), so each glued window moves by the same amount and the
    // loose one stays.
    WindowMagnet::dragWindowTo(&main, QPoint(160, 140));
    QCoreApplication::processEvents();
    EXPECT_EQ(main.pos(), QPoint(160, 140));
    EXPECT_EQ(below.pos(), QPoint(160, 290));
    EXPECT_EQ(beside.pos(), QPoint(560, 160));
    EXPECT_EQ(loose.pos(), QPoint(560, 400));
}

TEST_F(WindowMagnetAtWork, AWindowWithoutGlueCarriesNothing)
{
    // The dialog has no Glue::On. Its bottom at 300 + 150 = 450 touches `below`, yet dragging the
    // dialog must leave `below` where it is.
    SkinnedWindow dialog(QStringLiteral("Names"), {}, QSize(300, 150));
    SkinnedWindow below(QStringLiteral("Skills"), {}, QSize(200, 100));
    WindowMagnet::placeWindow(&dialog, QPoint(100, 300));
    WindowMagnet::placeWindow(&below, QPoint(100, 450));
    dialog.show();
    below.show();
    QCoreApplication::processEvents();
    WindowMagnet::dragWindowTo(&dialog, QPoint(150, 330));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.pos(), QPoint(150, 330));
    EXPECT_EQ(below.pos(), QPoint(100, 450));
}
