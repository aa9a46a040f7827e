/*
 * Implements the skinned top-level window. The constructor makes the background picture that fills
 * the client area and hooks Alt+F7 to a keyboard move. A mouse drag runs through this window's
 * event filter on the background, and a keyboard move through the same filter installed on the
 * whole application while the move lasts; both place the window through WindowMagnet, so its
 * magnet snaps it and carries glued windows. The static helpers work out where a new window opens:
 * beside the main window, fitted into the work area, and stepped aside from the program's open
 * windows.
 */
#include "platform/gui/SkinnedWindow.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/PictureControl.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace bvt {

namespace {

// Raises its window again after another of the program's windows was shown or activated.
class InFrontKeeper : public QObject {
public:
    // The keeper is a child of the window, so it and its application-wide filter are destroyed
    // with the window.
    explicit InFrontKeeper(SkinnedWindow *window) : QObject(window), m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only other windows being shown or activated matter; the filter never consumes an event.
        if (event->type() != QEvent::Show && event->type() != QEvent::WindowActivate)
            return false;
        auto *other = qobject_cast<SkinnedWindow *>(watched);
        // Only other skinned top-level windows cause a raise, and only while this window is shown.
        if (other && other != m_window && other->isWindow() && m_window->isVisible())
            QTimer::singleShot(0, m_window, [window = m_window] {
                if (window->isVisible())
                    window->raise();
            });
        return false;
    }

private:
    SkinnedWindow *m_window;
};

} // namespace

SkinnedWindow::SkinnedWindow(const QString &name, const QString &caption, const QSize &clientSize,
                             WindowMagnet::Glue glue, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(name);
    m_caption = caption;
    // m_caption must be set before this call, because the title is built from it.
    showProgramTitle();
    setFixedSize(clientSize);
    // The background covers the whole client area. Pressing it starts a move through startMove,
    // and the filter installed on it follows the drag.
    m_background = addPicture(QStringLiteral("ImBackground"), QRect(QPoint(0, 0), clientSize));
    m_background->setPictureName(QStringLiteral("Hintergrund"));
    m_background->installEventFilter(this);
    connect(m_background, &PictureControl::pressed, this, &SkinnedWindow::startMove);
    m_magnet = new WindowMagnet(this, glue);
    auto *move = new QAction(this);
    // The action belongs to the window, so the shortcut works from any of its controls.
    move->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F7));
    connect(move, &QAction::triggered, this, &SkinnedWindow::startKeyboardMove);
    addAction(move);
}

void SkinnedWindow::keepInFront()
{
    new InFrontKeeper(this);
    raise();
}

void SkinnedWindow::startKeyboardMove()
{
    // A second Alt+F7 during a move is ignored, so m_moveStart keeps the position that Esc returns
    // to.
    if (m_keyboardMoving)
        return;
    m_keyboardMoving = true;
    m_moveStart = pos();
    // Every key goes to the move until it ends, whichever control has the focus.
    qApp->installEventFilter(this);
}

bool SkinnedWindow::keyboardMoveKey(QEvent *event)
{
    // Accepting ShortcutOverride stops shortcuts, Alt+F7 included, from firing during the move, so
    // their keys arrive here as KeyPress.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Example: Left at x=200 places the window at 190; with Ctrl held it places it at 199.
    const int step = key->modifiers() & Qt::ControlModifier ? 1 : 10;
    const auto end = [this] {
        m_keyboardMoving = false;
        qApp->removeEventFilter(this);
    };
    switch (key->key()) {
    case Qt::Key_Left:
        // placeWindow moves the window as the magnet's own move: glued windows follow, but nothing
        // snaps.
        WindowMagnet::placeWindow(this, pos() - QPoint(step, 0));
        break;
    case Qt::Key_Right:
        WindowMagnet::placeWindow(this, pos() + QPoint(step, 0));
        break;
    case Qt::Key_Up:
        WindowMagnet::placeWindow(this, pos() - QPoint(0, step));
        break;
    case Qt::Key_Down:
        WindowMagnet::placeWindow(this, pos() + QPoint(0, step));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        end();
        break;
    case Qt::Key_Escape:
        WindowMagnet::placeWindow(this, m_moveStart);
        end();
        break;
    default:
        break;
    }
    // Every key press, arrow or not, is consumed during the move, so no control receives typing.
    return true;
}

void SkinnedWindow::showProgramTitle() { setWindowTitle(Desktop::taskBarTitle(m_caption)); }

PictureControl *SkinnedWindow::addPicture(const QString &name, const QRect &geometry)
{
    return new PictureControl(this, name, geometry);
}

void SkinnedWindow::startMove(QMouseEvent *event)
{
    // A window embedded in another widget is not moved.
    if (!isWindow())
        return;
    // When the system move takes over the drag, the magnet snaps the result, because the system's
    // moves arrive as spontaneous events.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // The offset from the frame's corner to the grab point is kept, so the window does not jump
    // under the mouse.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

bool SkinnedWindow::eventFilter(QObject *watched, QEvent *event)
{
    // While the keyboard move runs, this filter sits on the application and sees the key events of
    // every object.
    if (m_keyboardMoving && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride))
        return keyboardMoveKey(event);
    // When no drag is in progress, the event passes on unchanged.
    if (watched != m_background || !m_dragging)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        WindowMagnet::dragWindowTo(this, mouse->globalPosition().toPoint() - m_dragOffset);
        return true;
    }
    // The drag ends only when the last mouse button is released.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
        m_dragging = false;
    return QWidget::eventFilter(watched, event);
}

QPoint SkinnedWindow::positionBelow(const QRect &frame) { return QPoint(frame.x(), frame.y() + frame.height()); }

QPoint SkinnedWindow::positionBeside(const QRect &main, const QSize &size, const QRect &workArea)
{
    const QPoint below = positionBelow(main);
    // The candidates in order are below, right (tops aligned), left (tops aligned) and above (left
    // edges aligned). Example: a main window at 0,0 sized 500x300 and a 200x100 window on a
    // 1024x768 area give (0,300).
    for (const QPoint candidate :
         {below, QPoint(main.right() + 1, main.top()), QPoint(main.left() - size.width(), main.top()),
          QPoint(main.left(), main.top() - size.height())}) {
        if (workArea.contains(QRect(candidate, size)))
            return candidate;
    }
    // If no candidate fits, below is returned and the caller fits it into the area.
    return below;
}

void SkinnedWindow::placeBelowMainWindow()
{
    QWidget *main = WindowMagnet::mainWindow();
    if (!main)
        return;
    // Uses the main window's screen, else the primary one; with no screen at all, the window goes
    // to the plain position below.
    const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QRect frame = main->frameGeometry();
    if (!screen) {
        WindowMagnet::placeWindow(this, positionBelow(frame));
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    // positionBeside may return a place that does not fit, so fitInside pulls it into the area
    // before the cascade.
    const QPoint beside = fitInside(QRect(positionBeside(frame, size, area), size), area);
    QList<QRect> open;
    // Only visible skinned top-level windows count as taken spots.
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<const SkinnedWindow *>(w))
            open << w->frameGeometry();
    WindowMagnet::placeWindow(this, stepAside(QRect(beside, size), open, area));
}

QPoint SkinnedWindow::fitInside(const QRect &window, const QRect &area)
{
    const auto axis = [](int start, int length, int areaStart, int areaLength) {
        // Example: a width of 300 starting at 800 in an area at 0 of width 1000 gives 700; a width
        // of 1200 gives 0.
        if (length >= areaLength)
            return areaStart;
        return std::clamp(start, areaStart, areaStart + areaLength - length);
    };
    return QPoint(axis(window.x(), window.width(), area.x(), area.width()),
                  axis(window.y(), window.height(), area.y(), area.height()));
}

QPoint SkinnedWindow::stepAside(const QRect &window, const QList<QRect> &open, const QRect &area)
{
    const auto taken = [&open](const QPoint &at) {
        // A spot is taken when both corner distances are under 24. Example: (100,100) is taken by
        // a window at (110,120), but not by one at (124,100).
        for (const QRect &other : open)
            if (std::abs(other.x() - at.x()) < kCascadeStep && std::abs(other.y() - at.y()) < kCascadeStep)
                return true;
        return false;
    };
    QPoint at = window.topLeft();
    // As many steps as there are windows: each step leaves one spot behind.
    for (qsizetype i = 0; i <= open.size() && taken(at); ++i) {
        const QPoint next = fitInside(QRect(at + QPoint(kCascadeStep, kCascadeStep), window.size()), area);
        // When fitInside pins the window at the area's bottom right, a step changes nothing, so
        // the loop stops there.
        if (next == at)
            break;
        at = next;
    }
    return at;
}

void SkinnedWindow::chainTabs(std::initializer_list<QWidget *> controls)
{
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

QString SkinnedWindow::uniqueWindowName(const QString &base)
{
    const auto taken = [](const QString &name) {
        for (const QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name)
                return true;
        return false;
    };
    QString name = base;
    // Only top-level widgets count. Example: with Character and Character_1 open, the result is
    // Character_2.
    for (int n = 1; taken(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n);
    return name;
}

} // namespace bvt
