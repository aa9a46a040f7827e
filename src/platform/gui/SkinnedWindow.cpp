#include "platform/gui/SkinnedWindow.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/PictureControl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QWindow>

namespace bvt {

SkinnedWindow::SkinnedWindow(const QString &name, const QString &caption, const QSize &clientSize,
                             WindowMagnet::Glue glue, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(name);
    m_caption = caption;
    showProgramTitle();
    setFixedSize(clientSize);
    m_background = addPicture(QStringLiteral("ImBackground"), QRect(QPoint(0, 0), clientSize));
    m_background->installEventFilter(this);
    connect(m_background, &PictureControl::pressed, this, &SkinnedWindow::startMove);
    m_magnet = new WindowMagnet(this, glue);
}

void SkinnedWindow::showProgramTitle() { setWindowTitle(Desktop::taskBarTitle(m_caption)); }

PictureControl *SkinnedWindow::addPicture(const QString &name, const QRect &geometry)
{
    return new PictureControl(this, name, geometry);
}

void SkinnedWindow::startMove(QMouseEvent *event)
{
    if (!isWindow())
        return;
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

bool SkinnedWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_background || !m_dragging)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        WindowMagnet::dragWindowTo(this, mouse->globalPosition().toPoint() - m_dragOffset);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
        m_dragging = false;
    return QWidget::eventFilter(watched, event);
}

QPoint SkinnedWindow::positionBelow(const QRect &frame) { return QPoint(frame.x(), frame.y() + frame.height()); }

QPoint SkinnedWindow::positionBeside(const QRect &main, const QSize &size, const QRect &workArea)
{
    const QPoint below = positionBelow(main);
    for (const QPoint candidate : {below, QPoint(main.right() + 1, main.top()), QPoint(main.left() - size.width(), main.top()),
                                   QPoint(main.left(), main.top() - size.height())}) {
        if (workArea.contains(QRect(candidate, size)))
            return candidate;
    }
    return below;
}

void SkinnedWindow::placeBelowMainWindow()
{
    QWidget *main = WindowMagnet::mainWindow();
    if (!main)
        return;
    const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QRect frame = main->frameGeometry();
    if (!screen) {
        WindowMagnet::placeWindow(this, positionBelow(frame));
        return;
    }
    WindowMagnet::placeWindow(this, positionBeside(frame, frameGeometry().size(), screen->availableGeometry()));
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
    for (int n = 1; taken(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n);
    return name;
}

} // namespace bvt
