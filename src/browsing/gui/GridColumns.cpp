/*
 * Lets the user resize the columns of a table view whose headers are separate picture widgets laid
 * over the grid. Each header gets a thin border widget that can be dragged or double-clicked. The
 * grid also takes Ctrl+plus and Ctrl+minus. Every width change goes through setWidth, which clamps
 * the width, sets the grid column and calls placeHeaders. placeHeaders computes header positions
 * from the starting layout, the current widths and the horizontal scroll offset, clips each header
 * to the visible span, and moves its border handle. The starting header geometries are taken in
 * the constructor, so the headers must already be placed when it runs.
 */
#include "browsing/gui/GridColumns.h"

#include "browsing/core/GridColumnLayout.h"
#include "platform/gui/PictureControl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

namespace bvt {

namespace {

// placeHeaders centres the handle on the column's right edge: with right = 120 it spans 117 to
// 123.
constexpr int kBorderWidth = 7;
// The header pictures' right end (the sort mark) stays at the right edge of a resized header.
constexpr int kHeaderRightEdge = 22;
// Pixels per Ctrl+plus or Ctrl+minus press.
constexpr int kKeyStep = 16;
// Room beside a column's widest text when it is fitted.
constexpr int kFitMargin = 8;

} // namespace

GridColumns::GridColumns(QTableView *grid, std::vector<PictureControl *> headers, std::vector<int> startWidths,
                         QObject *parent)
    : QObject(parent), m_grid(grid), m_headers(std::move(headers)), m_startWidths(std::move(startWidths)),
      m_widths(m_startWidths)
{
    QWidget *window = m_grid->parentWidget();
    for (size_t i = 0; i < m_headers.size(); ++i) {
        m_startPlaces.push_back(m_headers[i]->geometry());
        m_headers[i]->setRightEdge(kHeaderRightEdge);
        // Borders are siblings of the grid in its parent, so they can stand over the header
        // pictures.
        auto *border = new QWidget(window);
        border->setObjectName(QStringLiteral("ColumnBorder%1").arg(i + 1));
        border->setCursor(Qt::SplitHCursor);
        border->setToolTip(QString::fromUtf8("Ziehen: Spalte breiter oder schmaler; Doppelklick: passend"));
        border->installEventFilter(this);
        m_borders.push_back(border);
    }
    // The header's minimum matches the clamp in setWidth, so the grid and m_widths agree at the
    // lower bound.
    m_grid->horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Horizontal scrolling moves the headers with the cells.
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridColumns::placeHeaders);
    m_grid->installEventFilter(this);
    applyWidths();
}

void GridColumns::setWidth(int column, int width)
{
    if (column < 0 || size_t(column) >= m_widths.size())
        return;
    // Widths below kMinColumnWidth are raised to it, so dragging or pressing Ctrl+minus stops at
    // the minimum.
    m_widths[size_t(column)] = std::max(kMinColumnWidth, width);
    m_grid->setColumnWidth(column, m_widths[size_t(column)]);
    placeHeaders();
}

void GridColumns::applyWidths()
{
    for (size_t c = 0; c < m_widths.size(); ++c)
        m_grid->setColumnWidth(int(c), m_widths[c]);
    placeHeaders();
}

void GridColumns::placeHeaders()
{
    const std::vector<QRect> places =
        headerPlaces(m_startPlaces, m_startWidths, m_widths, m_grid->horizontalScrollBar()->value());
    // Headers are cut where the grid's visible area ends, as its cells are.
    const QRect area = m_grid->viewport()->geometry().translated(m_grid->geometry().topLeft());
    const int visibleLeft = m_startPlaces.front().left();
    // The visible span starts at the first header's starting left edge and reaches at least to the
    // last header's starting right edge.
    const int visibleRight = std::max(area.right(), m_startPlaces.back().right());
    for (size_t i = 0; i < m_headers.size(); ++i) {
        PictureControl *header = m_headers[i];
        const QRect place = places[i];
        const int left = std::max(place.left(), visibleLeft);
        const int right = std::min(place.right(), visibleRight);
        header->setGeometry(place);
        header->setVisible(left <= right);
        // The mask is in header-local coordinates. Example: place 80..179, visibleLeft 100,
        // visibleRight 300 gives a mask from x 20, width 80.
        if (place.left() < left || place.right() > right)
            header->setMask(QRegion(left - place.left(), 0, std::max(0, right - left + 1), place.height()));
        else
            header->clearMask();
        QWidget *border = m_borders[i];
        const int borderX = place.right() - kBorderWidth / 2;
        border->setGeometry(borderX, place.top(), kBorderWidth, place.height());
        // A handle shows only when its column edge lies inside the visible span; raise keeps it
        // above the grid and the headers.
        border->setVisible(place.right() >= visibleLeft && place.right() <= visibleRight);
        border->raise();
    }
}

bool GridColumns::borderEvent(int column, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragColumn = column;
        // Global coordinates keep the reference steady while the handle itself moves during the
        // drag.
        m_dragStartX = int(mouse->globalPosition().x());
        m_dragStartWidth = m_widths[size_t(column)];
        return true;
    }
    case QEvent::MouseMove:
        // Moves of other columns or with no press still count as handled.
        if (m_dragColumn == column) {
            const int delta = int(static_cast<QMouseEvent *>(event)->globalPosition().x()) - m_dragStartX;
            setWidth(column, draggedWidth(m_dragStartWidth, delta));
        }
        return true;
    case QEvent::MouseButtonRelease:
        m_dragColumn = -1;
        return true;
    case QEvent::MouseButtonDblClick:
        // resizeColumnToContents sets the grid width; setWidth then adds the margin and records it
        // in m_widths. Content width 140 gives 148.
        m_grid->resizeColumnToContents(column);
        setWidth(column, m_grid->columnWidth(column) + kFitMargin);
        return true;
    default:
        return false;
    }
}

bool GridColumns::gridKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    int step = 0;
    if (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal)
        step = kKeyStep;
    else if (key->key() == Qt::Key_Minus)
        step = -kKeyStep;
    if (step == 0)
        return false;
    // With no current index the column is -1, so the first column is resized.
    const int column = std::max(0, m_grid->currentIndex().column());
    setWidth(column, m_widths[size_t(column)] + step);
    return true;
}

bool GridColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            placeHeaders();
        // Resize and Show pass on to QObject after the headers are placed; only the handled keys
        // are consumed.
        return gridKey(event) || QObject::eventFilter(watched, event);
    }
    for (size_t i = 0; i < m_borders.size(); ++i)
        if (watched == m_borders[i])
            return borderEvent(int(i), event);
    return QObject::eventFilter(watched, event);
}

} // namespace bvt
