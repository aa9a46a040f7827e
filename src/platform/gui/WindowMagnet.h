#pragma once
// The window magnet: while the user drags a window, its edges snap to the edges of the screen's
// work area and to the outer edges of the main window when they come within the snapping
// distance (25 px). A gluing magnet (main window, start window) also carries along every other
// window of the program that lies exactly on one of its edges when it moves.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace bvt {

// Where window edges may stick. Inside: the window stays within the rectangle (a work area) and
// its edges snap to the same edges of it. Outside: the rectangle is another window; the window's
// edges snap to the opposite edges of it (left to right, top to bottom and the reverse) where the
// two face each other, and to its same edges where the two lie one above the other or side by side.
struct SnapArea {
    enum class Side { Inside, Outside };
    QRect rect;
    Side side = Side::Inside;
};

// The window rectangle moved, along each axis independently, by the smallest shift of at most
// distance pixels that puts one of its edges on an edge of an area; unmoved along an axis where
// none is that close. The size never changes.
QRect snap(const QRect &window, const QList<SnapArea> &areas, int distance);

// True when one of the window's edges lies on the line of the opposite edge of the main window:
// its left on the main window's right, its top on its bottom, its right on its left or its bottom on its top.
bool isGluedTo(const QRect &window, const QRect &main);

class WindowMagnet final : public QObject {
public:
    static constexpr int kDistance = 25;
    enum class Glue { Off, On };

    // Attaches to window (and is owned by it).
    explicit WindowMagnet(QWidget *window, Glue glue = Glue::Off);
    ~WindowMagnet() override;

    // The main window: every magnet snaps to it. Registered once, when it is created.
    static void setMainWindow(QWidget *main);
    static QWidget *mainWindow();

    // The window's magnet, or null.
    static WindowMagnet *of(const QWidget *window);
    // Moves the window as the program places it: no snapping (but a gluing window carries its glued windows).
    static void placeWindow(QWidget *window, const QPoint &topLeft);
    // Moves the window as the user drags it: snapped by its magnet when it has an active one.
    static void dragWindowTo(QWidget *window, const QPoint &topLeft);

    void setActive(bool active) { m_active = active; }
    bool active() const { return m_active; }
    bool glues() const { return m_glue == Glue::On; }
    // Where the window snaps: its screen's work area and the main window (when it is another, visible window).
    QList<SnapArea> snapAreas() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveOwnWindow(const QPoint &topLeft);
    void carryGluedWindows(const QPoint &oldTopLeft, const QPoint &newTopLeft);

    QWidget *m_window;
    Glue m_glue;
    bool m_active = true;
    bool m_ownMove = false;
};

} // namespace bvt
