#pragma once
// The base of every window of the program: a borderless top-level window of fixed client size
// whose object name is its window name ("Main", "Character_1"; the picture-map section), with the
// background picture ImBackground filling it. Pressing a mouse button on the background moves
// the window as if its title bar had been grabbed. Each window carries a window magnet.
//
// A window dresses its controls itself (LoadSkinImage) and handles ImClose itself.
#include "platform/gui/WindowMagnet.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QMouseEvent;

namespace bvt {

class PictureControl;

class SkinnedWindow : public QWidget {
    Q_OBJECT
public:
    // name: the window name; caption: the window title; glue: whether the magnet carries other windows along.
    SkinnedWindow(const QString &name, const QString &caption, const QSize &clientSize,
                  WindowMagnet::Glue glue = WindowMagnet::Glue::Off, QWidget *parent = nullptr);

    PictureControl *background() const { return m_background; }
    // The window's own caption ("Brevant - Updates").
    QString caption() const { return m_caption; }
    // Gives the window its title in the task bar: the caption with the program's title (Desktop).
    void showProgramTitle();
    WindowMagnet *magnet() const { return m_magnet; }

    // A picture control child at the geometry, named name (its key in the picture map).
    PictureControl *addPicture(const QString &name, const QRect &geometry);

    // Hands the window to the system's interactive move; where the platform has none, the window
    // follows the mouse until the button is released (snapped by its magnet).
    void startMove(QMouseEvent *event);

    // Keeps this window above the program's other windows: whenever another of them is shown or
    // activated, this one is raised again (without taking the focus). For the updater, whose
    // open state refuses work in the other windows.
    void keepInFront();

    // Alt+F7: the window moves with the arrow keys (10 px a press, 1 px with Ctrl) until Return;
    // Esc puts it back where it was. The way to reach a window that is larger than the screen.
    void startKeyboardMove();
    bool keyboardMoving() const { return m_keyboardMoving; }

    // Top left corner directly below a window: its left edge, its bottom edge.
    static QPoint positionBelow(const QRect &frame);
    // Where a window of this size opens beside the main window: directly below it when it fits
    // there on the work area; else right of it, left of it or above it (top or left edges lined
    // up), the first place where it fits, so that it stays glued to the main window and whole on
    // a small screen; below it when it fits nowhere.
    static QPoint positionBeside(const QRect &main, const QSize &size, const QRect &workArea);
    // The top left corner of the window moved in along each edge of the area it would cross, so
    // that it lies whole inside; along an axis where it is larger than the area, at the area's
    // start, so that its title area stays on the screen.
    static QPoint fitInside(const QRect &window, const QRect &area);
    // How far a window steps aside from one that opened on the same spot (down and to the right).
    static constexpr int kCascadeStep = 24;
    // The top left corner stepped aside while the window would open on the spot of an open one
    // (top left corners closer than a step), as far as it still fits inside the area.
    static QPoint stepAside(const QRect &window, const QList<QRect> &open, const QRect &area);
    // Places this window beside the main window (WindowMagnet::mainWindow) as positionBeside says,
    // on the main window's screen, then fits it inside the screen's available area and steps it
    // aside from open windows of the program; nothing without a main window.
    void placeBelowMainWindow();

    // Tab walks these controls in this order; controls not named follow the last one.
    static void chainTabs(std::initializer_list<QWidget *> controls);

    // The first window name among base, base_1, base_2, ... that no open window carries
    // (the second character editor is named Character_1).
    static QString uniqueWindowName(const QString &base);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_caption;
    PictureControl *m_background;
    WindowMagnet *m_magnet;
    bool keyboardMoveKey(QEvent *event);

    bool m_dragging = false;
    bool m_keyboardMoving = false;
    QPoint m_moveStart;
    QPoint m_dragOffset;
};

} // namespace bvt
