// The detail pane on a window: description with highlighted ranges, picture, cost icons and the
// skill's web page, in both error modes.
#include "browsing/gui/SkillDetailPaneView.h"

#include "browsing/SkillsFixture.h"
#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/Seams.h"
#include "platform/gui/SkinnedWindow.h"
#include "presentation/gui/Skin.h"
#include "data/Folders.h"
#include "data/RunState.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace bvt::test {
namespace {

using ErrorMode = SkillDetailPaneView::ErrorMode;

// Each test builds a skinned window with the bottom pane's picture and read-only text box, and
// drives the pane by skill name on the program folder written from skillsFolderRows().
class PaneView : public ::testing::Test {
protected:
    void SetUp() override { writeSkillsProgramFolder(folder, skillsFolderRows()); }

    SkillDetailPaneView &makePane(ErrorMode mode)
    {
        // Assigning a new window destroys the previous one, so a test may call makePane again for
        // the other error mode.
        window = std::make_unique<SkinnedWindow>(QStringLiteral("Skills"), QStringLiteral("Test"), QSize(585, 649));
        picture = window->addPicture(QStringLiteral("ImBottom"), QRect(9, 545, 65, 65));
        text = new QTextEdit(window.get());
        text->setReadOnly(true);
        pane = new SkillDetailPaneView(window.get(), picture, text, DetailPane::Bottom, mode);
        window->show();
        return *pane;
    }
    QString skillPicture(const char *file) const
    {
        return folder.path(QStringLiteral("gfx/skills/")) + QLatin1String(file);
    }
    // The design file shown when a skill's picture is missing.
    QString placeholder() const { return designFile(folder, "skill_empty.jpg"); }
    QTextCharFormat formatAt(int position) const
    {
        QTextCursor cursor(text->document());
        // QTextCursor::charFormat gives the format of the character before the cursor, so the
        // cursor goes one past the position asked for.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    int webPagesOpened() const
    {
        int n = 0;
        // Counts only web-address openings among the recorded desktop actions.
        for (const Desktop::Record &r : Desktop::records())
            n += r.action == Desktop::Action::OpenWebAddress;
        return n;
    }
    QList<QWidget *> costControls() const
    {
        // Searching the window's children by object name proves removed icons and labels are gone
        // from the window, not only from the pane's lists.
        QList<QWidget *> found;
        for (QWidget *w : window->findChildren<QWidget *>())
            if (w->objectName().startsWith(QStringLiteral("ImBottomInfo"))
                || w->objectName().startsWith(QStringLiteral("LbBottomInfo")))
                found << w;
        return found;
    }
    // Width of a label sized to the value in the style font.
    static int labelTextWidth(const QString &value)
    {
        // Measured with a real label so the expected width follows the style font as installed.
        QLabel label;
        ApplyStyleFont(&label);
        label.setText(value);
        label.adjustSize();
        return label.width();
    }

    ProgramFolder folder;
    // Desktop actions such as opening a web address are read back through Desktop::records() while
    // this scope lives.
    seams::RecordingScope recording;
    std::unique_ptr<SkinnedWindow> window;
    PictureControl *picture = nullptr;
    QTextEdit *text = nullptr;
    SkillDetailPaneView *pane = nullptr;
};

TEST_F(PaneView, ShowsDescriptionPictureAndCostIconsInTheirPlaces)
{
    SkillDetailPaneView &p = makePane(ErrorMode::Report);
    ASSERT_TRUE(p.ShowSkillDetails("Feuerball"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Verursacht 5..17 Schaden"));
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(picture->picturePath(), skillPicture("feuerball.jpg"));
    EXPECT_EQ(p.skillNumber(), 101);

    // Energy 10 and recharge 20: icon 1, label 1, icon 2, label 2 from x 10.
    ASSERT_EQ(p.costIcons().size(), 2);
    ASSERT_EQ(p.costLabels().size(), 2);
    const struct {
        const char *icon, *label, *value, *hint;
    } expected[] = {{"ImBottomInfo1", "LbBottomInfo1", "10", "Energie"},
                    {"ImBottomInfo2", "LbBottomInfo2", "20", "Wiederaufladung"}};
    // Icon 1 starts at x 10, its label the icon width + 3 further; the next icon starts 5 after
    // the label's right edge.
    int x = 10;
    for (int i = 0; i < 2; ++i) {
        PictureControl *icon = p.costIcons()[i];
        QLabel *label = p.costLabels()[i];
        EXPECT_EQ(icon->objectName(), QLatin1String(expected[i].icon));
        EXPECT_EQ(icon->parentWidget(), window.get());
        EXPECT_EQ(window->findChild<PictureControl *>(QLatin1String(expected[i].icon)), icon);
        EXPECT_EQ(icon->geometry(), QRect(QPoint(x, 617), kCostIconSize));
        EXPECT_EQ(icon->hint(), QLatin1String(expected[i].hint));
        EXPECT_TRUE(icon->isVisible());
        x += kCostIconSize.width() + 3;
        EXPECT_EQ(label->objectName(), QLatin1String(expected[i].label));
        EXPECT_EQ(label->text(), QLatin1String(expected[i].value));
        EXPECT_EQ(label->pos(), QPoint(x, 620));
        // Labels are 2 wider than their text in the style font.
        EXPECT_EQ(label->width(), labelTextWidth(label->text()) + 2);
        EXPECT_EQ(label->font().family(), QStringLiteral("DejaVu Sans"));
        EXPECT_TRUE(label->isVisible());
        x += label->width() + 5;
    }
    EXPECT_EQ(p.costIcons()[0]->picturePath(), designFile(folder, "skills_info_energy.jpg"));
    EXPECT_EQ(p.costIcons()[1]->picturePath(), designFile(folder, "skills_info_recharge.jpg"));
}

TEST_F(PaneView, RangesAreGreenAndBoldTheRestPlain)
{
    SkillDetailPaneView &p = makePane(ErrorMode::Report);
    struct Case {
        const char *skill;
        std::vector<std::pair<int, int>> ranges; // start, length
    };
    // Feuerball's range 5..17 starts after "Verursacht ", 11 characters, and is 5 long; Schlag's
    // text has no range.
    const Case cases[] = {{"Feuerball", {{11, 5}}}, {"Heilung", {{6, 6}, {23, 4}}}, {"Schlag", {}}};
    const QColor green(0, 221, 0);
    for (const Case &c : cases) {
        ASSERT_TRUE(p.ShowSkillDetails(c.skill));
        const int length = int(text->toPlainText().size());
        for (int pos = 0; pos < length; ++pos) {
            bool inRange = false;
            for (auto [start, len] : c.ranges)
                inRange |= pos >= start && pos < start + len;
            const QTextCharFormat format = formatAt(pos);
            // Outside the ranges the colour is the text box's ordinary palette text colour and the
            // weight normal.
            EXPECT_EQ(format.foreground().color(), inRange ? green : text->palette().color(QPalette::Text))
                << c.skill << " at " << pos;
            EXPECT_EQ(format.fontWeight(), inRange ? QFont::Bold : QFont::Normal) << c.skill << " at " << pos;
        }
    }
}

TEST_F(PaneView, TheNextSkillReplacesTheIconsAndZeroCostsShowNone)
{
    SkillDetailPaneView &p = makePane(ErrorMode::Report);
    ASSERT_TRUE(p.ShowSkillDetails("Heilung"));
    ASSERT_EQ(p.costIcons().size(), 3);
    // QPointer turns null when its object is deleted, so these check the old controls were
    // destroyed, not only hidden.
    QPointer<PictureControl> oldIcon = p.costIcons()[0];
    QPointer<QLabel> oldLabel = p.costLabels()[2];
    ASSERT_TRUE(p.ShowSkillDetails("Zorn"));
    EXPECT_TRUE(p.costIcons().isEmpty());
    EXPECT_TRUE(p.costLabels().isEmpty());
    EXPECT_TRUE(oldIcon.isNull());
    EXPECT_TRUE(oldLabel.isNull());
    EXPECT_TRUE(costControls().isEmpty());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Kein Aufwand"));
}

TEST_F(PaneView, AMissingPictureShowsThePlaceholderAndTurnsTheWebPageOff)
{
    SkillDetailPaneView &p = makePane(ErrorMode::Report);
    ASSERT_TRUE(p.ShowSkillDetails("Feuerball"));
    // Lower-case "schlag" still finds the skill; its picture is missing, so the placeholder shows
    // and the number drops to 0.
    ASSERT_TRUE(p.ShowSkillDetails("schlag"));
    EXPECT_EQ(picture->picturePath(), placeholder());
    EXPECT_EQ(p.skillNumber(), 0);
    // Its one cost (adrenaline) still shows, as icon 1 at the pane's first x.
    ASSERT_EQ(p.costIcons().size(), 1);
    EXPECT_EQ(p.costIcons()[0]->pos(), QPoint(10, 617));
    EXPECT_EQ(p.costIcons()[0]->picturePath(), designFile(folder, "skills_info_adrenaline.jpg"));
    // With number 0 a click on the picture opens no web page.
    sendClick(picture);
    EXPECT_EQ(webPagesOpened(), 0);
}

TEST_F(PaneView, AnUnknownNameLeavesTheRestOfThePane)
{
    for (ErrorMode mode : {ErrorMode::Report, ErrorMode::Silent}) {
        SkillDetailPaneView &p = makePane(mode);
        ASSERT_TRUE(p.ShowSkillDetails("FEUERBALL")) << "letter case is ignored";
        ASSERT_EQ(p.skillNumber(), 101);
        // An empty name finds no row: the call returns false and Feuerball's text and cost icons
        // stay.
        EXPECT_FALSE(p.ShowSkillDetails(""));
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Verursacht 5..17 Schaden"));
        EXPECT_EQ(p.costIcons().size(), 2);
        // Report mode still resets the picture to the placeholder and the number to 0; Silent mode
        // keeps both.
        if (mode == ErrorMode::Report) {
            EXPECT_EQ(picture->picturePath(), placeholder());
            EXPECT_EQ(p.skillNumber(), 0);
        } else {
            EXPECT_EQ(picture->picturePath(), skillPicture("feuerball.jpg"));
            EXPECT_EQ(p.skillNumber(), 101);
        }
    }
}

TEST_F(PaneView, ThePictureOpensTheSkillsPageOnlyWhileOnline)
{
    SkillDetailPaneView &p = makePane(ErrorMode::Report);
    ASSERT_TRUE(p.ShowSkillDetails("Blitz"));
    sendClick(picture);
    ASSERT_EQ(Desktop::records().size(), 1);
    EXPECT_EQ(Desktop::records()[0].action, Desktop::Action::OpenWebAddress);
    // Blitz has number 104, which becomes the page name.
    EXPECT_EQ(Desktop::records()[0].argument, GetSkillDbUrl() + QStringLiteral("bvt-skill104.html"));
    // Offline, the second click records nothing, so the count stays 1.
    runState().Offline = true;
    sendClick(picture);
    EXPECT_EQ(webPagesOpened(), 1);
}

class PaneErrors : public PaneView {
protected:
    void SetUp() override
    {
        std::vector<SkillRow> rows = skillsFolderRows();
        // Only Blitz's number changes; the other rows stay as in PaneView.
        rows[3].number = "zw\xF6lf"; // Blitz: picture present, number no integer
        writeSkillsProgramFolder(folder, rows);
    }
};

TEST_F(PaneErrors, ReportModeRaisesAndKeepsTheNumberSilentModeGoesOn)
{
    SkillDetailPaneView &report = makePane(ErrorMode::Report);
    ASSERT_TRUE(report.ShowSkillDetails("Feuerball"));
    // The error comes after the picture was switched to Blitz's, while the number stays
    // Feuerball's.
    EXPECT_THROW(report.ShowSkillDetails("Blitz"), SystemError);
    EXPECT_EQ(report.skillNumber(), 101);
    EXPECT_EQ(picture->picturePath(), skillPicture("blitz.jpg"));

    SkillDetailPaneView &silent = makePane(ErrorMode::Silent);
    ASSERT_TRUE(silent.ShowSkillDetails("Feuerball"));
    // Silent mode reports success and keeps the last valid number, 101.
    EXPECT_NO_THROW(EXPECT_TRUE(silent.ShowSkillDetails("Blitz")));
    EXPECT_EQ(silent.skillNumber(), 101);
}

TEST_F(PaneErrors, AnUnreadableCostIconLeavesNoHalfRowOfIcons)
{
    // Feuerball needs the energy and recharge icons; with the recharge file gone neither is kept,
    // although the energy icon could be read.
    QFile::remove(designFile(folder, "skills_info_recharge.jpg"));
    for (ErrorMode mode : {ErrorMode::Report, ErrorMode::Silent}) {
        SkillDetailPaneView &p = makePane(mode);
        if (mode == ErrorMode::Report)
            EXPECT_THROW(p.ShowSkillDetails("Feuerball"), FileError);
        else
            EXPECT_TRUE(p.ShowSkillDetails("Feuerball"));
        EXPECT_TRUE(p.costIcons().isEmpty());
        EXPECT_TRUE(costControls().isEmpty());
        // The description and number are still set although the icons failed.
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Verursacht 5..17 Schaden"));
        EXPECT_EQ(p.skillNumber(), 101);
    }
}

// Tests the QTextEdit overload of HighlightRanges on a standalone box.
TEST(HighlightRangesBox, OnlyTheRangesAreGreenAndBold)
{
    QTextEdit box;
    // Formats of an earlier text must not survive either.
    box.setHtml(QStringLiteral("<b>alt</b>"));
    const QString text = QStringLiteral("Heilt (5..10) Leben, +3..4% dazu.");
    box.setPlainText(text);
    HighlightRanges(&box);
    const QString ranged = QStringLiteral("5..10") + QStringLiteral("+3..4%");
    QString found;
    QTextCursor cursor(box.document());
    // Position pos reads the format of character pos - 1, so positions 1 to size cover every
    // character.
    for (int pos = 1; pos <= text.size(); ++pos) {
        cursor.setPosition(pos);
        const QTextCharFormat format = cursor.charFormat();
        if (format.fontWeight() == QFont::Bold) {
            found += text[pos - 1];
            EXPECT_EQ(format.foreground().color(), QColor(0, 221, 0)) << pos;
        } else {
            EXPECT_NE(format.foreground().color(), QColor(0, 221, 0)) << pos;
        }
    }
    // The bold characters, read in order, must spell exactly the two ranges and nothing else.
    EXPECT_EQ(found, ranged);
}

} // namespace
} // namespace bvt::test
