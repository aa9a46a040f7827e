#pragma once
// The base of every window of the program: a borderless top-level window of fixed client size
// whose object name is its window name ("Main", "Character_1"; the picture-map section), with the
// background picture ImBackground filling it. Pressing a mouse button on the background moves
// the window as if its title bar had been grabbed. Each window carries a window magnet.
//
// A window dresses its controls itself (LoadSkinImage) and handles ImClose itself.
#include "platform/gui/WindowMagnet.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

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

    // Top left corner directly below a window: its left edge, its bottom edge.
    static QPoint positionBelow(const QRect &frame);
    // Where a window of this size opens beside the main window: directly below it when it fits
    // there on the work area; else right of it, left of it or above it (top or left edges lined
    // up), the first place where it fits, so that it stays glued to the main window and whole on
    // a small screen; below it when it fits nowhere.
    static QPoint positionBeside(const QRect &main, const QSize &size, const QRect &workArea);
    // Places this window beside the main window (WindowMagnet::mainWindow) as positionBeside says,
    // on the main window's screen; nothing without a main window.
    void placeBelowMainWindow();

    // The first window name among base, base_1, base_2, ... that no open window carries
    // (the second character editor is named Character_1).
    static QString uniqueWindowName(const QString &base);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_caption;
    PictureControl *m_background;
    WindowMagnet *m_magnet;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace bvt
