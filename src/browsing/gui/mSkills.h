#pragma once
// The skill list window: the whole catalogue as a five-column grid that the four filter boxes
// narrow and the header pictures sort, with the selected skill in the detail pane at the bottom.
// One is open at a time (the main window refuses a second); it deletes itself when closed.
#include "browsing/core/SkillFilters.h"
#include "platform/gui/EventPacer.h"
#include "platform/gui/SkinnedWindow.h"

#include <QByteArrayView>

#include <array>

class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTableView;
class QTextEdit;

namespace bvt {

class FilterBoxes;
class FilterSide;
class GridColumns;
class NoMatchesNote;
class PictureControl;
class ProgressWindow;
class SkillDetailPaneView;
class SkillGridModel;

class TSkills final : public SkinnedWindow {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 5;

    // Runs the start sequence: tells the main window the list is open, dresses the window, fills
    // the grid with every catalogue row under the progress window, fills the boxes and shows the
    // window below the main window. Throws FileError when a design picture cannot be loaded; the
    // main window then no longer counts the list as open.
    explicit TSkills(QWidget *parent = nullptr);
    ~TSkills() override;

    // Creates and shows the window; an error is shown by the error display and gives null.
    static TSkills *open();

    PictureControl *ImBackground;
    PictureControl *ImClose;
    QLabel *LbStatus;
    QLabel *LbInfo;
    QComboBox *CoClass;
    QComboBox *CoAttribute;
    QComboBox *CoType;
    QComboBox *CoUnit;
    // The search box between the two labels, and the count of rows shown below the detail pane.
    QLineEdit *EdSearch;
    QLabel *LbCount;
    PictureControl *BtCol1;
    PictureControl *BtCol2;
    PictureControl *BtCol3;
    PictureControl *BtCol4;
    PictureControl *BtCol5;
    QTableView *StringGrid;
    PictureControl *ImBottom;
    QTextEdit *MeBottom;

    // Marks the header of column 1..5 with its "On" picture and the others with their normal
    // pictures; with sort, orders the rows ascending by that column (whole row text breaking ties).
    void SelectSortColumn(int column, bool sort);
    // One filter pass over the whole catalogue; the grid then shows the passing rows in catalogue
    // order. A box change while it runs abandons it for a new pass with the latest texts.
    void ApplyFilters(bool refillAttributes);
    // The same pass when the search text changes as the user types: the progress window appears
    // only when the pass runs long.
    void ApplySearch();

    // The header marked as the active sort column (1..5).
    int sortColumn() const { return m_sortColumn; }
    bool fillingAttributes() const;
    int bottomSkillNumber() const;

    SkillGridModel *grid() const { return m_grid; }
    NoMatchesNote *noMatchesNote() const;
    GridColumns *columns() const { return m_columns; }
    FilterBoxes *filterBoxes() const { return m_filters; }
    SkillDetailPaneView *bottomPane() const;
    ProgressWindow *progressWindow() const { return m_progress; }

    void BtColClick(int column);
    void StringGridSelectCell(const QModelIndex &current);
    void ImCloseClick();

protected:
    // The close sequence: the grid is emptied and the main window told that the list is closed.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void createGrid();
    void nameControls();
    void applyColumnWidths();
    void startSequence();
    void fillGrid();
    void runPass(bool refillAttributes, bool quiet);
    void beginProgress(QByteArrayView textKey);
    void endProgress();
    void showCatalogueSize();
    void showShownCount();

    std::array<PictureControl *, kColumnCount> m_columnButtons{};
    SkillGridModel *m_grid = nullptr;
    FilterSide *m_side = nullptr;
    FilterBoxes *m_filters = nullptr;
    GridColumns *m_columns = nullptr;
    ProgressWindow *m_progress = nullptr;
    EventPacer m_events;
    int m_sortColumn = 1;
    bool m_closed = false;
};

} // namespace bvt
