/*
 * Snaps windows to the edges of the screen's work area and to the outside of the main window, and
 * moves glued windows along when a window with glue moves. Each magnet registers itself in a
 * process-wide list and filters its window's move events. Spontaneous moves from the system are
 * snapped; the magnet's own moves are marked by m_ownMove, so they are neither snapped again nor
 * looped. The main window is held through a QPointer, so a destroyed main window reads as null.
 */
#include "platform/gui/WindowMagnet.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <optional>

namespace bvt {

namespace {

// Edges with the right and bottom ones just outside the rectangle, so that touching windows share a line.
struct Edges {
    int left, top, right, bottom;
};

// Example: QRect(10,20,100,50) gives left 10, top 20, right 110 and bottom 70, where
// QRect::right() would give 109.
Edges edgesOf(const QRect &r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

void consider(int shift, int distance, std::optional<int> &best)
{
    // Keeps the smallest shift within distance; on a tie the first one considered wins. If none
    // qualifies, that axis is left where it is.
    if (std::abs(shift) <= distance && (!best || std::abs(shift) < std::abs(*best)))
        best = shift;
}

// The two ranges overlap, or miss each other by less than distance.
bool overlapWithin(int aStart, int aEnd, int bStart, int bEnd, int distance)
{
    return aStart < bEnd + distance && bStart < aEnd + distance;
}

// One range ends within distance of where the other starts.
bool adjacentWithin(int aStart, int aEnd, int bStart, int bEnd, int distance)
{
    return std::abs(aStart - bEnd) <= distance || std::abs(aEnd - bStart) <= distance;
}

QList<WindowMagnet *> &magnets()
{
    static QList<WindowMagnet *> all;
    return all;
}

QPointer<QWidget> &heldMainWindow()
{
    static QPointer<QWidget> main;
    return main;
}

} // namespace

// Each axis is snapped on its own, by its smallest eligible shift. Example: a window at x=8, with
// distance 10, in a work area starting at 0 gets dx=-8 and lands at x=0.
QRect snap(const QRect &window, const QList<SnapArea> &areas, int distance)
{
    const Edges w = edgesOf(window);
    std::optional<int> dx;
    std::optional<int> dy;
    for (const SnapArea &area : areas) {
        const Edges a = edgesOf(area.rect);
        // Inside: the window's edges line up with the area's own edges from within.
        if (area.side == SnapArea::Side::Inside) {
            consider(a.left - w.left, distance, dx);
            consider(a.right - w.right, distance, dx);
            consider(a.top - w.top, distance, dy);
            consider(a.bottom - w.bottom, distance, dy);
            continue;
        }
        // Outside: the window's left edge meets the area's right edge, or its right edge meets the
        // area's left edge, when their vertical ranges overlap or nearly do.
        if (overlapWithin(w.top, w.bottom, a.top, a.bottom, distance)) { // side by side
            consider(a.right - w.left, distance, dx);
            consider(a.left - w.right, distance, dx);
        }
        if (overlapWithin(w.left, w.right, a.left, a.right, distance)) { // one above the other
            consider(a.bottom - w.top, distance, dy);
            consider(a.top - w.bottom, distance, dy);
        }
        if (adjacentWithin(w.top, w.bottom, a.top, a.bottom, distance)) { // stacked: line up the sides
            consider(a.left - w.left, distance, dx);
            consider(a.right - w.right, distance, dx);
        }
        if (adjacentWithin(w.left, w.right, a.left, a.right, distance)) { // side by side: line up top and bottom
            consider(a.top - w.top, distance, dy);
            consider(a.bottom - w.bottom, distance, dy);
        }
    }
    return window.translated(dx.value_or(0), dy.value_or(0));
}

bool isGluedTo(const QRect &window, const QRect &main)
{
    const Edges w = edgesOf(window);
    const Edges m = edgesOf(main);
    // The windows count as glued only when some edge pair is exactly equal; only the coordinates
    // are compared, not whether the windows overlap along that edge.
    return w.left == m.right || w.top == m.bottom || w.right == m.left || w.bottom == m.top;
}

WindowMagnet::WindowMagnet(QWidget *window, Glue glue) : QObject(window), m_window(window), m_glue(glue)
{
    // The magnet is a child of its window, so it lives as long as the window, and its destructor
    // takes it out of the list.
    window->installEventFilter(this);
    magnets().append(this);
}

WindowMagnet::~WindowMagnet() { magnets().removeOne(this); }

void WindowMagnet::setMainWindow(QWidget *main) { heldMainWindow() = main; }

QWidget *WindowMagnet::mainWindow() { return heldMainWindow(); }

WindowMagnet *WindowMagnet::of(const QWidget *window)
{
    for (WindowMagnet *magnet : magnets())
        if (magnet->m_window == window)
            return magnet;
    return nullptr;
}

void WindowMagnet::placeWindow(QWidget *window, const QPoint &topLeft)
{
    // A window without a magnet is moved plainly.
    if (WindowMagnet *magnet = of(window))
        magnet->moveOwnWindow(topLeft);
    else
        window->move(topLeft);
}

void WindowMagnet::dragWindowTo(QWidget *window, const QPoint &topLeft)
{
    WindowMagnet *magnet = of(window);
    // With no magnet, or with the magnet inactive, the drag position is used as it is.
    if (!magnet || !magnet->m_active) {
        placeWindow(window, topLeft);
        return;
    }
    const QRect wanted(topLeft, window->frameGeometry().size());
    magnet->moveOwnWindow(snap(wanted, magnet->snapAreas(), kDistance).topLeft());
}

QList<SnapArea> WindowMagnet::snapAreas() const
{
    QList<SnapArea> areas;
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        areas.append({screen->availableGeometry(), SnapArea::Side::Inside});
    QWidget *main = mainWindow();
    // The main window is a snap target only for other windows, and only while it is shown.
    if (main && main != m_window && main->isVisible())
        areas.append({main->frameGeometry(), SnapArea::Side::Outside});
    return areas;
}

bool WindowMagnet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Move)
        return false;
    const auto *move = static_cast<QMoveEvent *>(event);
    // Move events report client positions; carrying the glued windows uses their difference.
    if (glues() && move->pos() != move->oldPos())
        carryGluedWindows(move->oldPos(), move->pos());
    // Moves by the system come in spontaneously; the program's own moves are not snapped.
    if (event->spontaneous() && m_active && !m_ownMove) {
        const QRect frame = m_window->frameGeometry();
        const QRect snapped = snap(frame, snapAreas(), kDistance);
        if (snapped.topLeft() != frame.topLeft())
            moveOwnWindow(snapped.topLeft());
    }
    return false;
}

void WindowMagnet::moveOwnWindow(const QPoint &topLeft)
{
    // The flag is saved and restored rather than cleared, so nested own moves keep it set.
    const bool wasOwnMove = m_ownMove;
    m_ownMove = true;
    m_window->move(topLeft);
    m_ownMove = wasOwnMove;
}

void WindowMagnet::carryGluedWindows(const QPoint &oldTopLeft, const QPoint &newTopLeft)
{
    // oldTopLeft is a client position; adding the frame offset turns it into the old frame corner,
    // which can be compared with other windows' frames.
    const QPoint frameOffset = m_window->frameGeometry().topLeft() - m_window->geometry().topLeft();
    const QRect oldFrame(oldTopLeft + frameOffset, m_window->frameGeometry().size());
    const QPoint shift = newTopLeft - oldTopLeft;
    // Iterates over a copy of the list, so changes to it during the moves do not affect the loop.
    const QList<WindowMagnet *> all = magnets();
    for (WindowMagnet *other : all) {
        QWidget *w = other->m_window;
        // Example: the main window moves from (100,100) to (150,100); a window whose left edge lay
        // on the main window's old right edge moves 50 to the right as well.
        if (other != this && w->isVisible() && isGluedTo(w->frameGeometry(), oldFrame))
            other->moveOwnWindow(w->frameGeometry().topLeft() + shift);
    }
}

} // namespace bvt
