// The skill list window: its controls, start sequence, filter passes (also re-entered while one
// runs), sorting, the detail pane of the selected cell and its close, with a real main window.
#include "browsing/gui/mSkills.h"

#include "browsing/SkillsFixture.h"
#include "browsing/core/GridColumnLayout.h"
#include "browsing/core/SkillGridModel.h"
#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/GridColumns.h"
#include "browsing/gui/NoMatchesNote.h"
#include "browsing/gui/SkillDetailPaneView.h"
#include "mainwindow/gui/mMain.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/CutTextTips.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/ProgressWindow.h"
#include "platform/gui/Seams.h"
#include "data/Folders.h"
#include "data/RunState.h"
#include "app/gui/ProgramWindows.h"
#include "support/GuiTestTools.h"
#include "support/MarkupProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolTip>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace bvt::test {
namespace {

// Writes the six-skill folder and shows a main window before each test; tests open the skill
// window themselves through open().
class SkillsWindow : public ::testing::Test {
protected:
    void SetUp() override { prepare(skillsFolderRows()); }

    // Subclasses call this with changed rows instead of the default six.
    void prepare(const std::vector<SkillRow> &rows)
    {
        writeSkillsProgramFolder(folder, rows);
        createProgramFolders();
        main = std::make_unique<TMain>();
        main->show();
    }

    void TearDown() override
    {
        // Deletes the window only if it still exists, then flushes deferred deletes before the
        // main window goes.
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
    }

    TSkills &open()
    {
        // The window deletes itself on close; the QPointer notices this, so TearDown never deletes
        // it twice.
        window = new TSkills;
        return *window;
    }

    QString design(const char *file) const { return designFile(folder, file); }
    QString skillPicture(const char *file) const
    {
        return folder.path(QStringLiteral("gfx/skills/")) + QLatin1String(file);
    }
    // Catalogue row numbers in grid order.
    std::vector<int> rows() const { return window->grid()->rows(); }
    QStringList boxItems(QComboBox *box) const
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // The header pictures: which column shows its "On" picture.
    std::vector<int> markedColumns() const
    {
        const PictureControl *buttons[] = {window->BtCol1, window->BtCol2, window->BtCol3, window->BtCol4,
                                           window->BtCol5};
        std::vector<int> marked;
        for (int i = 0; i < 5; ++i) {
            const QString base = QStringLiteral("col") + QString::number(i + 1);
            const QString path = buttons[i]->picturePath();
            if (path == folder.path(QStringLiteral("gfx/design/")) + base + QStringLiteral("_on.jpg"))
                marked.push_back(i + 1);
            else
                EXPECT_EQ(path, folder.path(QStringLiteral("gfx/design/")) + base + QStringLiteral(".jpg"));
        }
        return marked;
    }
    // Every position the progress bar takes from now on.
    std::vector<int> &recordProgress()
    {
        // Keeps recording for the rest of the test, so the values of later passes append to the
        // same list.
        QObject::connect(window->progressWindow()->bar(), &QProgressBar::valueChanged,
                         [this](int value) { progress.push_back(value); });
        return progress;
    }
    // Each pass starts the bar at 0 and ends at 100, so counting zeros counts the passes that used
    // the progress window.
    int passesStarted() const { return int(std::count(progress.begin(), progress.end(), 0)); }
    void pick(QComboBox *box, const QByteArray &entry) const
    {
        // Entries are given as code-page bytes and converted the same way the boxes were filled.
        const int index = box->findText(fromAnsi(entry));
        // On failure this returns only from the helper; the calling test goes on with the box
        // unchanged.
        ASSERT_GE(index, 0) << entry.constData();
        box->setCurrentIndex(index);
    }
    void clickCell(int row, int column) const
    {
        const QModelIndex index = window->grid()->index(row, column);
        const QPoint at = window->StringGrid->visualRect(index).center();
        QWidget *viewport = window->StringGrid->viewport();
        // A press and a release sent straight to the viewport select the cell without the event
        // loop.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }
    int gridRowOf(const QByteArray &name) const
    {
        // Compares raw cell bytes, so the empty row is found by an empty name; returns -1 when no
        // row matches.
        for (int r = 0; r < window->grid()->rowCount(); ++r)
            if (window->grid()->cellBytes(r, 0) == name)
                return r;
        return -1;
    }
    QList<Desktop::Action> desktopActions() const { return test::desktopActions(); }
    QStringList errorBoxes() const
    {
        QStringList texts;
        for (const Dialogs::Box &box : Dialogs::shown())
            texts << box.text;
        return texts;
    }

    ProgramFolder folder;
    seams::RecordingScope recording;
    std::unique_ptr<TMain> main;
    QPointer<TSkills> window;
    std::vector<int> progress;
};

const FilterTexts kNoFilter{"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};

TEST_F(SkillsWindow, ControlsSitAtTheirPlaces)
{
    TSkills &w = open();
    // The window takes the skin's "Skills" section, its caption and the 585 by 649 background
    // size.
    expectSkinnedWindow(&w, QStringLiteral("Skills"), QStringLiteral("Brevant - Fertigkeitenliste"), QSize(585, 649));
    EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose));
    expectControlsAtTheirPlaces({
        {w.ImBackground, "ImBackground", QRect(0, 0, 585, 649)},
        {w.ImClose, "ImClose", QRect(552, 8, 22, 22)},
        {w.LbStatus, "LbStatus", QRect(8, 48, 225, 14)},
        {w.CoClass, "CoClass", QRect(8, 64, 137, 21)},
        {w.CoAttribute, "CoAttribute", QRect(152, 64, 137, 21)},
        {w.CoType, "CoType", QRect(296, 64, 137, 21)},
        {w.CoUnit, "CoUnit", QRect(440, 64, 137, 21)},
        {w.BtCol1, "BtCol1", QRect(8, 88, 156, 20)},
        {w.BtCol2, "BtCol2", QRect(163, 88, 82, 20)},
        {w.BtCol3, "BtCol3", QRect(244, 88, 141, 20)},
        {w.BtCol4, "BtCol4", QRect(384, 88, 75, 20)},
        {w.BtCol5, "BtCol5", QRect(458, 88, 99, 20)},
        {w.StringGrid, "StringGrid", QRect(8, 107, 569, 430)},
        {w.ImBottom, "ImBottom", QRect(9, 545, 65, 65)},
        {w.MeBottom, "MeBottom", QRect(80, 544, 497, 66)},
    });
    // LbInfo is sized to its text.
    EXPECT_EQ(w.LbInfo->pos(), QPoint(440, 48));
    // LbInfo is placed at a fixed point and sized to its text.
    EXPECT_EQ(w.LbInfo->size(), w.LbInfo->sizeHint());
    for (QWidget *smallFont :
         {static_cast<QWidget *>(w.CoClass), static_cast<QWidget *>(w.CoAttribute), static_cast<QWidget *>(w.CoType),
          static_cast<QWidget *>(w.CoUnit), static_cast<QWidget *>(w.MeBottom)}) {
        // The four filter boxes and the description pane use an 8 point sans-serif font.
        EXPECT_EQ(smallFont->font().pointSize(), 8) << smallFont->objectName().toStdString();
        EXPECT_EQ(smallFont->font().styleHint(), QFont::SansSerif);
    }
    EXPECT_EQ(w.LbStatus->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(w.LbInfo->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(w.MeBottom->isReadOnly());
    EXPECT_EQ(w.MeBottom->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(w.ImBottom->centered());
    EXPECT_EQ(w.ImBottom->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("BtGoFgrBottom")), nullptr);
}

TEST_F(SkillsWindow, TheGridIsAPlainFiveColumnTable)
{
    TSkills &w = open();
    // Runs an unforced filter pass before the widths are read; the widths below must still hold
    // after it.
    w.ApplyFilters(false); // the widths survive a refill of the rows
    QTableView *grid = w.StringGrid;
    const int widths[] = {153, 80, 139, 73, 97};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid->columnWidth(c), widths[c]) << c;
    // Row heights are the same for the first and the last of the six rows.
    EXPECT_EQ(grid->rowHeight(0), 17);
    EXPECT_EQ(grid->rowHeight(5), 17);
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    // A horizontal bar appears only once the user widens the columns beyond the grid.
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    w.show();
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    EXPECT_NE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Contiguous cell selection; single cells are selected, not whole rows.
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    // Columns: name, class, attribute, type, chapter.
    const QModelIndex heilung = w.grid()->index(1, 0);
    const QStringList cells = {QStringLiteral("Heilung"), QString::fromUtf8("Mönch"), QStringLiteral("Heilgebete"),
                               QStringLiteral("Elite-Fertigkeit"), QStringLiteral("Kapitel Zwei")};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(heilung.siblingAtColumn(c).data().toString(), cells[c]);
}

TEST_F(SkillsWindow, OpensWithEveryRowAndNoFilter)
{
    TSkills &w = open();
    // All six rows in catalogue order, sorted by column 1.
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(markedColumns(), std::vector<int>{1});
    EXPECT_EQ(w.sortColumn(), 1);
    EXPECT_EQ(w.filterBoxes()->texts(), kNoFilter);
    EXPECT_EQ(w.LbStatus->text(), QStringLiteral("Fertigkeiten: 6"));
    EXPECT_EQ(w.LbInfo->text(), QStringLiteral("Quelle: Datenbank"));
    EXPECT_EQ(boxItems(w.CoClass), (QStringList{QStringLiteral("Klassenfilter"), QStringLiteral("Magier"),
                                                QString::fromUtf8("Mönch"), QStringLiteral("Krieger")}));
    EXPECT_EQ(boxItems(w.CoType), (QStringList{QStringLiteral("Typfilter"), QStringLiteral("Elite-Fertigkeit"),
                                               QStringLiteral("Standard")}));
    EXPECT_EQ(boxItems(w.CoUnit).size(), 3);
    EXPECT_EQ(boxItems(w.CoAttribute).size(), 5);
    EXPECT_TRUE(main->SkillsOpen);
    EXPECT_EQ(theWindow<TSkills>(), &w);
    EXPECT_TRUE(w.isVisible());
    // Placed directly below the main window, left-aligned with it.
    EXPECT_EQ(w.pos(), QPoint(main->x(), main->y() + main->height()));
    // The progress window went through its text and is gone again.
    EXPECT_FALSE(w.progressWindow()->isVisible());
    // The start pass used the progress window with the loading text and ended at 100.
    EXPECT_EQ(w.progressWindow()->position(), 100);
    EXPECT_EQ(w.progressWindow()->text(), QStringLiteral("Lade Liste"));
    EXPECT_EQ(w.progressWindow()->caption(), QStringLiteral("Bitte warten"));
    // The pane starts empty with the design's picture.
    EXPECT_EQ(w.ImBottom->picturePath(), design("skill_empty.jpg"));
    EXPECT_EQ(w.ImBackground->picturePath(), design("form_skills.jpg"));
    EXPECT_TRUE(w.MeBottom->toPlainText().isEmpty());
    EXPECT_EQ(w.bottomSkillNumber(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

TEST_F(SkillsWindow, AFilterPassShowsThePassingRowsInCatalogueOrder)
{
    TSkills &w = open();
    recordProgress();
    // A sort by column 2 is chosen first to show that the pass below drops it.
    w.SelectSortColumn(2, true);
    pick(w.CoType, "Standard");
    // The pass keeps catalogue order and marks column 1 again.
    EXPECT_EQ(rows(), (std::vector<int>{0, 2, 4}));
    // Six rows give positions 100·k/6 rounded to the nearest whole number: 17, 33, 50, 67, 83,
    // then 100.
    EXPECT_EQ(progress, (std::vector<int>{0, 17, 33, 50, 67, 83, 100}));
    EXPECT_EQ(markedColumns(), std::vector<int>{1});
    EXPECT_EQ(w.progressWindow()->text(), QStringLiteral("Filtere"));
    EXPECT_FALSE(w.progressWindow()->isVisible());
    // The status counts the catalogue, not the passing rows.
    EXPECT_EQ(w.LbStatus->text(), QStringLiteral("Fertigkeiten: 6"));
    pick(w.CoUnit, "Kapitel Eins");
    // All three Standard rows are in Kapitel Eins, so the chapter removes none.
    EXPECT_EQ(rows(), (std::vector<int>{0, 2, 4}));
    w.CoAttribute->setEditText(QStringLiteral("Feuermagie"));
    // Feuerball is the only Standard, Kapitel Eins row with Feuermagie.
    EXPECT_EQ(rows(), std::vector<int>{0});
    pick(w.CoType, "Typfilter");
    pick(w.CoUnit, "Kapitelfilter");
    // Without a class the refill keeps the attribute text.
    EXPECT_EQ(rows(), std::vector<int>{0});
    pick(w.CoAttribute, "Attributfilter");
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SkillsWindow, ChoosingAClassRefillsAndResetsTheAttributeBoxBeforeTheRowsAreTested)
{
    TSkills &w = open();
    // The attribute text is one that Magier does not have.
    w.filterBoxes()->setTexts({"Klassenfilter", "Typfilter", "Heilgebete", "Kapitelfilter"});
    recordProgress();
    // The box is refilled before the pass, so the Mönch attribute cannot empty the result.
    pick(w.CoClass, "Magier");
    EXPECT_EQ(passesStarted(), 1) << "the reset of the attribute box starts no pass";
    EXPECT_EQ(boxItems(w.CoAttribute), (QStringList{QStringLiteral("Attributfilter"), QStringLiteral("Feuermagie"),
                                                    QStringLiteral("Luftmagie")}));
    EXPECT_EQ(w.filterBoxes()->text(FilterBox::Attribute), "Attributfilter");
    // The Magier rows are Feuerball and Blitz.
    EXPECT_EQ(rows(), (std::vector<int>{0, 3}));
    EXPECT_FALSE(w.fillingAttributes());

    // Changing the chapter with a class chosen refills and resets the attribute box as well.
    w.CoAttribute->setEditText(QStringLiteral("Luftmagie"));
    EXPECT_EQ(rows(), std::vector<int>{3});
    // With the class still chosen, the chapter change also resets the attribute. Blitz is the only
    // Magier row in Kapitel Zwei, so the result is the same as with Luftmagie.
    pick(w.CoUnit, "Kapitel Zwei");
    EXPECT_EQ(w.filterBoxes()->text(FilterBox::Attribute), "Attributfilter");
    EXPECT_EQ(rows(), std::vector<int>{3});
    // Three passes: the class, the typed attribute and the chapter.
    EXPECT_EQ(passesStarted(), 3);
}

TEST_F(SkillsWindow, AFilterThatPassesNothingLeavesOneEmptyRowAndSortingKeepsIt)
{
    TSkills &w = open();
    w.CoType->setEditText(QStringLiteral("standard")); // letter case counts
    // Nothing passes, so the grid keeps its one row that maps to no catalogue row.
    EXPECT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.grid()->catalogueRow(0), -1);
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(w.grid()->index(0, c).data().toString().isEmpty());
    EXPECT_EQ(w.LbStatus->text(), QStringLiteral("Fertigkeiten: 6"));
    // Sorting by column 3 keeps the lone empty row and marks column 3.
    sendClick(w.BtCol3);
    EXPECT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.grid()->catalogueRow(0), -1);
    EXPECT_EQ(markedColumns(), std::vector<int>{3});

    // Selecting the empty row shows the design's picture and leaves the pane otherwise alone.
    clickCell(gridRowOf(""), 0);
    EXPECT_EQ(w.ImBottom->picturePath(), design("skill_empty.jpg"));
    EXPECT_EQ(w.bottomSkillNumber(), 0);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

void typeInto(QLineEdit *edit, const QString &text)
{
    // Each character is sent as a key press with key code 0 and only its text, straight to the
    // edit without the event loop.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

TEST_F(SkillsWindow, TheSearchNarrowsTheRowsAsTheUserTypesTogetherWithTheFilters)
{
    TSkills &w = open();
    // The search box sits between the status and the info label.
    EXPECT_EQ(w.EdSearch->geometry(), QRect(240, 44, 192, 19));
    // The count reads passing rows "von" all catalogue rows.
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("6 von 6"));
    recordProgress();
    // The sort is chosen first to show that a search pass drops it too.
    w.SelectSortColumn(2, true);

    // "ei": Heilung (name), Schlag ("Ein Schlag"), Aura ("Eine Aura"), Zorn ("Kein Aufwand").
    typeInto(w.EdSearch, QStringLiteral("eI"));
    // The search ignores letter case: "eI" finds the same four rows as "ei".
    EXPECT_EQ(rows(), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_TRUE(progress.empty()) << "a short pass runs without the progress window";
    EXPECT_EQ(markedColumns(), std::vector<int>{1});
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("4 von 6"));
    EXPECT_EQ(w.LbStatus->text(), QStringLiteral("Fertigkeiten: 6"));

    pick(w.CoClass, "M\xF6nch");
    // Heilung and Aura are the Mönch rows that contain "ei".
    EXPECT_EQ(rows(), (std::vector<int>{1, 4}));
    // Only the class change started a pass that used the progress window.
    EXPECT_EQ(passesStarted(), 1);
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("2 von 6"));
    // The search becomes "eINE", which only "Eine Aura" holds.
    typeInto(w.EdSearch, QString::fromUtf8("NE"));
    EXPECT_EQ(rows(), std::vector<int>{4});
    EXPECT_EQ(passesStarted(), 1);
}

TEST_F(SkillsWindow, ASearchTypedWhileAFilterPassRunsEndsWithBothAndNoProgressWindow)
{
    TSkills &w = open();
    w.show();
    // The pass for the class services pending events; the keystrokes waiting there overtake it.
    QTimer::singleShot(0, &w, [&] { typeInto(w.EdSearch, QStringLiteral("ei")); });
    pick(w.CoClass, "M\xF6nch");
    // Both the class choice and the typed search hold at the end.
    EXPECT_EQ(w.filterBoxes()->texts().search, QStringLiteral("ei"));
    // Heilung and Aura are the Mönch rows that contain "ei".
    EXPECT_EQ(rows(), (std::vector<int>{1, 4}));
    EXPECT_FALSE(w.progressWindow()->isVisible());
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("2 von 6"));
}

TEST_F(SkillsWindow, AnEmptyResultSaysSoInsteadOfShowingABlankRowAndEscapeResetsEverything)
{
    TSkills &w = open();
    w.show();
    pick(w.CoType, "Standard");
    typeInto(w.EdSearch, QStringLiteral("Drache"));
    // "Drache" is in no Standard row, so the grid is left with only its empty row.
    EXPECT_EQ(w.grid()->rowCount(), 1) << "the grid keeps its one empty row";
    // The empty row is hidden and a note is shown in its place.
    EXPECT_TRUE(w.StringGrid->isRowHidden(0));
    EXPECT_TRUE(w.noMatchesNote()->isVisibleTo(&w));
    EXPECT_EQ(w.noMatchesNote()->text(), QStringLiteral("Keine Treffer"));
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("0 von 6"));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape in the search box clears the search and resets every filter box.
    QCoreApplication::sendEvent(w.EdSearch, &escape);
    EXPECT_EQ(w.filterBoxes()->texts(), kNoFilter);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(w.StringGrid->isRowHidden(0));
    EXPECT_FALSE(w.noMatchesNote()->isVisibleTo(&w));
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("6 von 6"));

    // A filter alone that passes nothing says so too; the reset from the boxes' menu undoes it.
    w.CoType->setEditText(QStringLiteral("standard"));
    EXPECT_TRUE(w.noMatchesNote()->isVisibleTo(&w));
    // The menu is owned here and deleted at the end of the test.
    std::unique_ptr<QMenu> menu(w.filterBoxes()->createContextMenu(w.CoType->lineEdit()));
    menu->findChild<QAction *>(QStringLiteral("ResetFiltersAndSearch"))->trigger();
    // Events are processed after the trigger, before the rows are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(w.noMatchesNote()->isVisibleTo(&w));
}

void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers)
{
    // Sent straight to the target without the event loop and without a release.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
}

void dragBorder(QWidget *border, int dx)
{
    // Starts 3 pixels in and 5 down inside the border, then moves there in two steps before
    // releasing, all in global coordinates mapped back to the border.
    const QPoint start = border->mapToGlobal(QPoint(3, 5));
    const auto send = [border](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, border->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(border, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(dx / 2, 0), Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::NoButton);
}

TEST_F(SkillsWindow, ColumnsWidenByDraggingTheHeaderBordersAndKeepTheirWidths)
{
    TSkills &w = open();
    w.show();
    QWidget *border = w.columns()->border(3);
    // Border 3 sits where the type header (384 + 75 = 459) meets the chapter header.
    EXPECT_EQ(border->geometry().center().x(), 458) << "between the type and chapter headers";
    EXPECT_EQ(border->cursor().shape(), Qt::SplitHCursor);

    dragBorder(border, 40);
    // Dragging by 40 widens grid column 3 from 73 to 113.
    EXPECT_EQ(w.StringGrid->columnWidth(3), 113);
    // The type header grows by the same 40, and the chapter header moves right by 40 with its
    // width kept; the attribute header is untouched.
    EXPECT_EQ(w.BtCol4->geometry(), QRect(384, 88, 115, 20));
    EXPECT_EQ(w.BtCol5->geometry(), QRect(498, 88, 99, 20));
    EXPECT_EQ(w.BtCol3->geometry(), QRect(244, 88, 141, 20));

    // The widths stay through a filter pass and a sort.
    pick(w.CoType, "Standard");
    sendClick(w.BtCol2);
    // A filter pass and a sort by class keep both the widened and the untouched widths.
    EXPECT_EQ(w.StringGrid->columnWidth(3), 113);
    EXPECT_EQ(w.StringGrid->columnWidth(0), 153);

    // Scrolled to the right, the headers move along and are cut at the grid's left edge.
    QScrollBar *sideways = w.StringGrid->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    const int scrolled = sideways->value();
    ASSERT_GT(scrolled, 0) << "the grid scrolls sideways once its columns are wider than it";
    EXPECT_EQ(w.BtCol1->geometry(), QRect(8 - scrolled, 88, 156, 20));
    // The mask starts at the scrolled distance, hiding the part of the header that lies left of
    // the grid.
    EXPECT_EQ(w.BtCol1->mask().boundingRect().left(), scrolled);
    EXPECT_EQ(w.BtCol5->geometry(), QRect(498 - scrolled, 88, 99, 20));
    // Scrolled back so the borders below sit at their normal places.
    w.StringGrid->horizontalScrollBar()->setValue(0);

    // Narrower than the least width is not possible; a double click fits the column to its texts.
    dragBorder(w.columns()->border(1), -200);
    // Dragging 200 to the left stops at the least width.
    EXPECT_EQ(w.StringGrid->columnWidth(1), kMinColumnWidth);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(3, 5), w.columns()->border(1)->mapToGlobal(QPointF(3, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.columns()->border(1), &twice);
    // The double click widens the column past the text "Magier".
    EXPECT_GT(w.StringGrid->columnWidth(1), w.fontMetrics().horizontalAdvance(QStringLiteral("Magier")));
}

TEST_F(SkillsWindow, ControlPlusAndMinusWidenAndNarrowTheCurrentColumn)
{
    TSkills &w = open();
    // Column 2, the attribute column, becomes the current one.
    w.StringGrid->setCurrentIndex(w.grid()->index(0, 2));
    sendKey(w.StringGrid, Qt::Key_Plus, Qt::ControlModifier);
    // Ctrl+Plus widens both the grid column and its header by 16.
    EXPECT_EQ(w.StringGrid->columnWidth(2), 139 + 16);
    EXPECT_EQ(w.BtCol3->width(), 141 + 16);
    sendKey(w.StringGrid, Qt::Key_Minus, Qt::ControlModifier);
    sendKey(w.StringGrid, Qt::Key_Minus, Qt::ControlModifier);
    // Two Ctrl+Minus presses from 155 take 32 off, to 139 - 16.
    EXPECT_EQ(w.StringGrid->columnWidth(2), 139 - 16);
}

// Keys as the keyboard delivers them to the active window (its shortcuts first).
TEST_F(SkillsWindow, SearchCountResetAndColumnWidthsWorkFromTheKeyboardAlone)
{
    TSkills &w = open();
    // pressKey and typeKeys go to the active window, so it must be active first.
    ASSERT_TRUE(activate(&w));
    pressKey(Qt::CTRL | Qt::Key_F);
    // Ctrl+F moves the focus to the search box.
    ASSERT_EQ(QApplication::focusWidget(), w.EdSearch);
    typeKeys(QStringLiteral("eI"));
    EXPECT_EQ(rows(), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("4 von 6"));
    // The search becomes "eIxq", which no row holds.
    typeKeys(QStringLiteral("xq"));
    EXPECT_TRUE(w.noMatchesNote()->isVisibleTo(&w));
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("0 von 6"));
    // Escape resets the search and the filters.
    pressKey(QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(w.filterBoxes()->texts(), kNoFilter);
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("6 von 6"));

    // In a filter box, Esc resets too, and the menu key's menu holds the reset as its last entry.
    pick(w.CoType, "Standard");
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("3 von 6"));
    // Backwards from the search box, focus reaches the chapter box first and then the type box.
    pressKey(Qt::SHIFT | Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.CoUnit);
    pressKey(Qt::SHIFT | Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.CoType);
    // Escape in a filter box resets everything too.
    pressKey(QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(w.filterBoxes()->texts(), kNoFilter);
    pick(w.CoType, "Standard");
    // The menu key opens the box's context menu.
    QMenu *menu = openContextMenuByKey();
    ASSERT_NE(menu, nullptr);
    // With no entry active, Up selects the last entry, which is the reset.
    pressKey(QKeyCombination(Qt::Key_Up));
    ASSERT_EQ(menu->activeAction()->objectName(), QStringLiteral("ResetFiltersAndSearch"));
    pressKey(QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(w.filterBoxes()->texts(), kNoFilter);
    EXPECT_EQ(w.LbCount->text(), QStringLiteral("6 von 6"));

    // Tab from the search box to the grid; Ctrl+Plus widens the current column.
    pressKey(Qt::CTRL | Qt::Key_F);
    pressKey(QKeyCombination(Qt::Key_Tab));
    // Tab from the search box reaches the grid.
    ASSERT_EQ(QApplication::focusWidget(), w.StringGrid);
    pressKey(QKeyCombination(Qt::Key_Right));
    // Right moves the current cell from column 0 to column 1.
    ASSERT_EQ(w.StringGrid->currentIndex().column(), 1);
    pressKey(Qt::CTRL | Qt::Key_Plus);
    // The class column widens from 80 and its header from 82, by 16 each.
    EXPECT_EQ(w.StringGrid->columnWidth(1), 80 + 16);
    EXPECT_EQ(w.BtCol2->width(), 82 + 16);
}

TEST_F(SkillsWindow, ACellWhoseTextIsCutShowsItAsATooltip)
{
    TSkills &w = open();
    w.show();
    // The tip helper is a child of the grid and is looked up there.
    CutTextTips *tips = w.StringGrid->findChild<CutTextTips *>();
    ASSERT_NE(tips, nullptr);
    const QModelIndex name = w.grid()->index(0, 0);
    EXPECT_EQ(tips->tipFor(name), QString()) << "\"Feuerball\" fits its column";
    // At the least width "Feuerball" no longer fits, so its tip is the whole text.
    w.columns()->setWidth(0, kMinColumnWidth);
    EXPECT_EQ(tips->tipFor(name), QStringLiteral("Feuerball"));
    EXPECT_EQ(tips->tipFor(w.grid()->index(0, 1)), QString()) << "\"Magier\" still fits";
    // An invalid index has no tip.
    EXPECT_EQ(tips->tipFor(QModelIndex()), QString());
}

TEST_F(SkillsWindow, HeaderClicksSortAscendingWithNamesBreakingTies)
{
    TSkills &w = open();
    // Elite rows first, then Standard, with names breaking ties inside each type.
    const std::vector<int> byType = {3, 1, 5, 4, 0, 2}; // Blitz Heilung Zorn | Aura Feuerball Schlag
    // The second click gives the same ascending order; the column stays marked.
    for (int click = 0; click < 2; ++click) {
        sendClick(w.BtCol4);
        EXPECT_EQ(rows(), byType) << "click " << click + 1;
        EXPECT_EQ(markedColumns(), std::vector<int>{4});
        EXPECT_EQ(w.sortColumn(), 4);
    }
    sendClick(w.BtCol1);
    // By name: Aura, Blitz, Feuerball, Heilung, Schlag, Zorn.
    EXPECT_EQ(rows(), (std::vector<int>{4, 3, 0, 1, 2, 5}));
    sendClick(w.BtCol2); // Krieger, Magier, Mönch
    // By class: Krieger (Schlag, Zorn), Magier (Blitz, Feuerball), Mönch (Aura, Heilung), with
    // names ordering each class.
    EXPECT_EQ(rows(), (std::vector<int>{2, 5, 3, 0, 4, 1}));
    // The next pass brings back catalogue order and marks column 1.
    w.ApplyFilters(false);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(markedColumns(), std::vector<int>{1});
}

TEST_F(SkillsWindow, SelectingACellShowsItsSkillInTheBottomPane)
{
    TSkills &w = open();
    // Sorting by chapter moves rows, so the grid rows are found by name below.
    sendClick(w.BtCol5); // rows no longer in catalogue order
    // A click in any cell of a row shows that row's skill; column 3 is the type.
    clickCell(gridRowOf("Feuerball"), 3);
    EXPECT_EQ(w.StringGrid->currentIndex(), w.grid()->index(gridRowOf("Feuerball"), 3));
    EXPECT_EQ(w.MeBottom->toPlainText(), QStringLiteral("Verursacht 5..17 Schaden"));
    QTextCursor cursor(w.MeBottom->document());
    cursor.setPosition(12); // the '5' of 5..17
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    // The numbers of the description are shown bold and in green.
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 221, 0));
    EXPECT_EQ(w.ImBottom->picturePath(), skillPicture("feuerball.jpg"));
    // The pane keeps the catalogue number of the shown skill.
    EXPECT_EQ(w.bottomSkillNumber(), 101);
    // Only costs that are not "0" get an icon and a label, numbered from 1. Feuerball has energy
    // 10 and recharge 20, so there are two pairs and no third.
    auto *icon1 = w.findChild<PictureControl *>(QStringLiteral("ImBottomInfo1"));
    auto *label1 = w.findChild<QLabel *>(QStringLiteral("LbBottomInfo1"));
    auto *icon2 = w.findChild<PictureControl *>(QStringLiteral("ImBottomInfo2"));
    auto *label2 = w.findChild<QLabel *>(QStringLiteral("LbBottomInfo2"));
    ASSERT_TRUE(icon1 && label1 && icon2 && label2);
    EXPECT_EQ(icon1->pos(), QPoint(10, 617));
    EXPECT_EQ(icon1->picturePath(), design("skills_info_energy.jpg"));
    EXPECT_EQ(label1->text(), QStringLiteral("10"));
    // The label sits 3 pixels right of its icon and 3 pixels lower.
    EXPECT_EQ(label1->pos(), QPoint(10 + kCostIconSize.width() + 3, 620));
    EXPECT_EQ(icon2->picturePath(), design("skills_info_recharge.jpg"));
    // The next icon starts 5 pixels after the previous label.
    EXPECT_EQ(icon2->pos(), QPoint(label1->x() + label1->width() + 5, 617));
    EXPECT_EQ(label2->text(), QStringLiteral("20"));
    EXPECT_EQ(w.findChild<QWidget *>(QStringLiteral("ImBottomInfo3")), nullptr);

    // The keyboard moves the selection and the pane follows.
    const int below = w.StringGrid->currentIndex().row() + 1;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w.StringGrid, &down);
    ASSERT_EQ(w.StringGrid->currentIndex().row(), below);
    // The expected text is found by looking up the name in catalogue column 0 without regard to
    // case, then reading that row's description.
    const QByteArray name = w.grid()->cellBytes(below, 0).toByteArray();
    EXPECT_EQ(w.MeBottom->toPlainText(),
              fromAnsi(catalogue().cell(Catalogue::Description, catalogue().column(0).indexOfIgnoreCase(name))));
}

TEST_F(SkillsWindow, ThePictureOpensTheSkillsPageOnlyWithANumberAndOnline)
{
    TSkills &w = open();
    // Schlag has no picture file, so the design's empty picture shows.
    clickCell(gridRowOf("Schlag"), 0); // no picture file
    EXPECT_EQ(w.ImBottom->picturePath(), design("skill_empty.jpg"));
    sendClick(w.ImBottom);
    // Clicking the empty picture opens nothing.
    EXPECT_FALSE(desktopActions().contains(Desktop::Action::OpenWebAddress));

    clickCell(gridRowOf("Heilung"), 1);
    sendClick(w.ImBottom);
    ASSERT_EQ(Desktop::records().size(), 1);
    EXPECT_EQ(Desktop::records()[0].action, Desktop::Action::OpenWebAddress);
    // Heilung has number 102, which becomes the page name after the skill database address.
    EXPECT_EQ(Desktop::records()[0].argument, GetSkillDbUrl() + QStringLiteral("bvt-skill102.html"));

    runState().Offline = true;
    // Offline, another click records nothing new.
    sendClick(w.ImBottom);
    EXPECT_EQ(Desktop::records().size(), 1);
}

TEST_F(SkillsWindow, ImCloseSwapsToItsHoverPicture)
{
    TSkills &w = open();
    EXPECT_EQ(w.ImClose->picturePath(), design("button_close.jpg"));
    sendEnter(w.ImClose);
    EXPECT_EQ(w.ImClose->picturePath(), design("button_close_on.jpg"));
    sendLeave(w.ImClose);
    EXPECT_EQ(w.ImClose->picturePath(), design("button_close.jpg"));
}

// ---- Re-entered passes ----

TEST_F(SkillsWindow, ABoxChangedWhileAPassRunsEndsWithTheLatestTexts)
{
    TSkills &w = open();
    recordProgress();
    bool changed = false;
    // Connected after recordProgress, so the recorded values already hold the 50 when the change
    // is made.
    QObject::connect(w.progressWindow()->bar(), &QProgressBar::valueChanged, [&](int value) {
        // Half-way through the pass for "Magier" the user picks "Krieger".
        if (value == 50 && !changed) {
            changed = true;
            // The nested pick starts a second pass while the first one is still running.
            pick(w.CoClass, "Krieger");
        }
    });
    pick(w.CoClass, "Magier");
    ASSERT_TRUE(changed);
    EXPECT_EQ(w.filterBoxes()->text(FilterBox::Class), "Krieger");
    // The Krieger rows are Schlag and Zorn.
    EXPECT_EQ(rows(), (std::vector<int>{2, 5}));
    // The first pass stopped at the change: it set no position after 50.
    EXPECT_EQ(progress, (std::vector<int>{0, 17, 33, 50, 0, 17, 33, 50, 67, 83, 100}));
    EXPECT_FALSE(w.progressWindow()->isVisible());
    EXPECT_EQ(w.LbStatus->text(), QStringLiteral("Fertigkeiten: 6"));
}

TEST_F(SkillsWindow, AChangeWaitingInTheEventQueueWinsOverThePassThatServicesIt)
{
    TSkills &w = open();
    // Queued until events are next processed, which happens inside the class pass.
    QTimer::singleShot(0, &w, [&] { pick(w.CoType, "Standard"); });
    pick(w.CoClass, "Magier"); // its pass services pending events, and the type change comes in
    EXPECT_EQ(w.filterBoxes()->texts(), (FilterTexts{"Magier", "Standard", "Attributfilter", "Kapitelfilter"}));
    // Magier and Standard together leave only Feuerball.
    EXPECT_EQ(rows(), std::vector<int>{0});
    EXPECT_FALSE(w.progressWindow()->isVisible());
}

TEST_F(SkillsWindow, ClosingTheWindowDuringAPassStopsThePass)
{
    TSkills &w = open();
    // The window is the connection's context, so the lambda is disconnected once the window is
    // deleted.
    QObject::connect(w.progressWindow()->bar(), &QProgressBar::valueChanged, &w, [&](int value) {
        if (value == 33)
            w.close();
    });
    pick(w.CoClass, "Magier");
    // The main window is told at once that the list is closed.
    EXPECT_FALSE(main->SkillsOpen);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(theWindow<TSkills>(), nullptr);
    // The interrupted pass raised no error box.
    EXPECT_TRUE(Dialogs::shown().isEmpty());
}

// ---- Close and the main window ----

TEST_F(SkillsWindow, ClosingTellsTheMainWindowAndDeletesTheWindow)
{
    TSkills &w = open();
    ASSERT_TRUE(main->SkillsOpen);
    // A click on the close picture closes the window.
    sendClick(w.ImClose);
    EXPECT_FALSE(main->SkillsOpen);
    // The window deletes itself once deferred deletes are flushed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(theWindow<TSkills>(), nullptr);
}

TEST_F(SkillsWindow, TheMainWindowOpensOneSkillListAtATime)
{
    ProgramWindows opener;
    // Clicks on the main window's list button open windows through this opener.
    TMain::setWindowOpener(&opener);
    const auto skillWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TSkills *>(w) != nullptr;
        return n;
    };
    sendClick(main->BtList);
    window = theWindow<TSkills>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(main->SkillsOpen);
    // A second click opens no second window; it brings the first one to the front.
    sendClick(main->BtList);
    EXPECT_EQ(skillWindows(), 1);
    EXPECT_EQ(theWindow<TSkills>(), window.data());
    EXPECT_TRUE(desktopActions().contains(Desktop::Action::BringToFront));

    // Once closed, the next click opens a fresh window with all rows.
    window->CoType->setEditText(QStringLiteral("Standard"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sendClick(main->BtList);
    window = theWindow<TSkills>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(skillWindows(), 1);
    // The fresh window shows all six rows.
    EXPECT_EQ(rows().size(), 6u);
    // opener is a local, so the hook set through the static setWindowOpener is cleared before it
    // goes out of scope.
    TMain::setWindowOpener(nullptr);
}

TEST_F(SkillsWindow, AWindowThatFailsToOpenIsNotCountedAsOpen)
{
    // Without the class header's picture the window cannot be dressed.
    QFile::remove(design("col3.jpg"));
    // open returns null and shows one error box; no modal window is left behind.
    EXPECT_EQ(TSkills::open(), nullptr);
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, Dialogs::Kind::Error);
    EXPECT_FALSE(main->SkillsOpen);
    EXPECT_EQ(theWindow<TSkills>(), nullptr);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

class SkillsWindowErrors : public SkillsWindow {
protected:
    void SetUp() override
    {
        std::vector<SkillRow> rows = skillsFolderRows();
        // Blitz gets a skill number that is not a number.
        rows[3].number = "vier"; // Blitz
        prepare(rows);
    }
};

TEST_F(SkillsWindowErrors, AnErrorInThePaneIsShownAndTheSelectionStands)
{
    TSkills &w = open();
    clickCell(gridRowOf("Feuerball"), 0);
    // Selecting Blitz raises an error box that names the bad number; the current cell still moves
    // to Blitz.
    clickCell(gridRowOf("Blitz"), 2);
    EXPECT_EQ(w.StringGrid->currentIndex(), w.grid()->index(gridRowOf("Blitz"), 2));
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown()[0].kind, Dialogs::Kind::Error);
    EXPECT_TRUE(Dialogs::shown()[0].text.contains(QStringLiteral("vier")));
    // The pane still shows Feuerball, the skill selected before.
    EXPECT_EQ(w.bottomSkillNumber(), 101);
    clickCell(gridRowOf("Heilung"), 0);
    // A valid row afterwards is shown as usual.
    EXPECT_EQ(w.bottomSkillNumber(), 102);
}

// A catalogue from the service whose texts look like markup: a picture named by an <img> and bold.
class SkillsWindowMarkup : public SkillsWindow {
protected:
    void SetUp() override
    {
        // The probe picture lives in its own temporary folder, outside the program folder.
        ASSERT_TRUE(probeFolder.isValid());
        probe = probeFolder.filePath(QStringLiteral("probe.png"));
        writePicture(probe, Qt::green, QSize(8, 8));
        // Any place that rendered catalogue text as rich text would load this picture.
        const QByteArray img = "<img src=\"" + QFile::encodeName(probe) + "\">";
        std::vector<SkillRow> rows = skillsFolderRows();
        name = img + "<b>Feuerball mit einem langen Namen</b>";
        description = img + "<b>Verursacht</b> 5..17 Schaden";
        energy = img + "<b>10</b>";
        rows[0].name = name;
        rows[0].description = description;
        rows[0].costs[1] = energy;
        prepare(rows);
    }
    QTemporaryDir probeFolder;
    QString probe;
    QByteArray name;
    QByteArray description;
    QByteArray energy;
};

TEST_F(SkillsWindowMarkup, CatalogueTextsShowAsTheyAreAndReadNoFile)
{
    // Watching starts before the window is built, so a read during construction counts too.
    FileReadWatch watch(probe);
    TSkills &w = open();
    w.show();
    const int row = gridRowOf(name);
    ASSERT_GE(row, 0);
    clickCell(row, 0);
    // Grabbing paints the window, so a read during painting would be caught.
    w.grab();
    EXPECT_EQ(w.MeBottom->toPlainText(), fromAnsi(description));
    auto *cost = w.findChild<QLabel *>(QStringLiteral("LbBottomInfo1"));
    ASSERT_NE(cost, nullptr);
    EXPECT_EQ(cost->text(), fromAnsi(energy));
    // Every text label that is not a picture control shows plain text.
    for (QLabel *label : w.findChildren<QLabel *>())
        if (!qobject_cast<PictureControl *>(label)) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }

    // The cut name shows whole in its tooltip, as text.
    w.columns()->setWidth(0, kMinColumnWidth);
    const QModelIndex cell = w.grid()->index(row, 0);
    // The tip holds the whole converted name, tags included.
    ASSERT_EQ(w.StringGrid->findChild<CutTextTips *>()->tipFor(cell), fromAnsi(name));
    const QPoint at = w.StringGrid->visualRect(cell).center();
    // A tooltip event at the cell's centre, sent to the viewport, shows the tip at once.
    QHelpEvent help(QEvent::ToolTip, at, w.StringGrid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.StringGrid->viewport(), &help);
    QLabel *tip = shownTip();
    ASSERT_NE(tip, nullptr);
    // Painting the tip would load the picture if it rendered markup.
    tip->grab();
    // The tags appear escaped, so the tip shows them as text.
    EXPECT_TRUE(tip->text().contains(QStringLiteral("&lt;b&gt;Feuerball"))) << tip->text().toStdString();
    QToolTip::hideText();
    EXPECT_FALSE(watch.touched()) << "a catalogue text was shown as rich text";
}

} // namespace
} // namespace bvt::test
