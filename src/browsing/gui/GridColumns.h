#pragma once
// The skill list's resizable columns: the borders between the header pictures can be dragged
// (a double click fits the column to its texts; Ctrl+Plus and Ctrl+Minus on the grid widen and
// narrow the current column). The widths survive every refill of the rows, and the header
// pictures grow and move with their columns, also when the grid is scrolled sideways.
#include <QObject>
#include <QRect>

#include <vector>

class QTableView;
class QWidget;

namespace bvt {

class PictureControl;

class GridColumns final : public QObject {
    Q_OBJECT
public:
    // The headers stand above the columns in the same order, at their places for startWidths.
    GridColumns(QTableView *grid, std::vector<PictureControl *> headers, std::vector<int> startWidths,
                QObject *parent = nullptr);

    const std::vector<int> &widths() const { return m_widths; }
    void setWidth(int column, int width);
    // Puts the widths back on the grid (after its rows were replaced) and the headers above them.
    void applyWidths();
    // The grabbable border right of a column's header.
    QWidget *border(int column) const { return m_borders[size_t(column)]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHeaders();
    bool borderEvent(int column, QEvent *event);
    bool gridKey(QEvent *event);

    QTableView *m_grid;
    std::vector<PictureControl *> m_headers;
    std::vector<QRect> m_startPlaces;
    std::vector<int> m_startWidths;
    std::vector<int> m_widths;
    std::vector<QWidget *> m_borders;
    int m_dragColumn = -1;
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;
};

} // namespace bvt
