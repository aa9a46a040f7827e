// One filter side of a window: its parts wired together, and a newer pass, the window's end or the
// side's own end making a running pass give way.
#include "browsing/gui/FilterSide.h"

#include "browsing/SkillsFixture.h"
#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/NoMatchesNote.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/SkinnedWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace bvt::test {
namespace {

// Each makeSide call builds a new window and replaces the previous one in the unique_ptr, which
// destroys the older window together with the side built on it.
class FilterSideTest : public ::testing::Test {
protected:
    void SetUp() override { writeSkillsProgramFolder(folder, skillsFolderRows()); }

    FilterSide *makeSide(bool withListAndPane)
    {
        window = std::make_unique<SkinnedWindow>(QStringLiteral("Skills"), QStringLiteral("Test"), QSize(585, 649));
        FilterSide::Controls c;
        c.classBox = new QComboBox(window.get());
        c.typeBox = new QComboBox(window.get());
        c.attributeBox = new QComboBox(window.get());
        c.chapterBox = new QComboBox(window.get());
        c.search = new QLineEdit(window.get());
        // List, picture and description are created only on request; a side built without them has
        // no pane and no no-matches note.
        if (withListAndPane) {
            c.list = new QListView(window.get());
            c.picture = window->addPicture(QStringLiteral("ImBottom"), QRect(9, 545, 65, 65));
            c.description = new QTextEdit(window.get());
        }
        // Kept so tests can write into the search edit directly.
        search = c.search;
        // The side is parented to the window and is never deleted by the test; it ends with the
        // window.
        return new FilterSide(window.get(), c);
    }

    ProgramFolder folder;
    std::unique_ptr<SkinnedWindow> window;
    QLineEdit *search = nullptr;
};

TEST_F(FilterSideTest, ANewerPassOrTheWindowsEndMakesTheRunningPassGiveWay)
{
    FilterSide *side = makeSide(false);
    bool ended = false;
    // A pass is a callable that answers whether it should give way. It answers true once a newer
    // pass begins, once stopPasses is called, once its own stop condition holds, or once the side
    // is gone.
    const auto first = side->beginPass([&] { return ended; });
    EXPECT_FALSE(first());
    const auto second = side->beginPass();
    EXPECT_TRUE(first()) << "a newer pass supersedes the running one";
    EXPECT_FALSE(second());
    side->stopPasses();
    EXPECT_TRUE(second()) << "the window's end stops every pass";
    const auto third = side->beginPass([&] { return ended; });
    ended = true;
    EXPECT_TRUE(third()) << "the window's own stop condition counts too";
    const auto fourth = side->beginPass();
    // Destroying the window destroys the side with it, and the pass that is still held must report
    // that.
    window.reset();
    EXPECT_TRUE(fourth()) << "a pass of a side that is gone gives way";
}

TEST_F(FilterSideTest, ThePartsAreThereOnlyWhenTheirControlsAre)
{
    FilterSide *bare = makeSide(false);
    EXPECT_NE(bare->boxes(), nullptr);
    EXPECT_EQ(bare->pane(), nullptr);
    EXPECT_EQ(bare->noMatches(), nullptr);
    bare->showMatches(true); // nothing to show it on: no crash

    // This replaces the window, so bare is destroyed here and is not used after this point.
    FilterSide *full = makeSide(true);
    ASSERT_NE(full->pane(), nullptr);
    ASSERT_NE(full->noMatches(), nullptr);
    full->showMatches(true);
    EXPECT_FALSE(full->noMatches()->isHidden());
    full->showMatches(false);
    EXPECT_TRUE(full->noMatches()->isHidden());
}

TEST_F(FilterSideTest, TheBoxesAndTheSearchReachTheWindowThroughTheSide)
{
    FilterSide *side = makeSide(false);
    int searched = 0;
    QList<bool> changed;
    QObject::connect(side, &FilterSide::searchChanged, [&] { ++searched; });
    QObject::connect(side, &FilterSide::changed, [&](bool refill) { changed << refill; });
    // setText is not typing, yet it still counts as one search change, and the text comes back
    // through the boxes' texts.
    search->setText(QStringLiteral("Feuer"));
    EXPECT_EQ(searched, 1);
    EXPECT_EQ(side->boxes()->texts().search, QByteArray("Feuer"));
    // A change in the type box arrives through the side's changed signal with refill true.
    side->boxes()->box(FilterBox::Type)->setEditText(QStringLiteral("Fertigkeit"));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(changed.constLast()) << "a type change asks for the attribute refill";
}

} // namespace
} // namespace bvt::test
