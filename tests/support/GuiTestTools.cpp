#include "support/GuiTestTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace bvt::test {

QStringList shownBoxTexts(std::optional<Dialogs::Kind> kind)
{
    QStringList texts;
    for (const Dialogs::Box &box : Dialogs::shown())
        if (!kind || box.kind == *kind)
            texts << box.text;
    return texts;
}

QList<Desktop::Action> desktopActions()
{
    QList<Desktop::Action> actions;
    for (const Desktop::Record &record : Desktop::records())
        actions << record.action;
    return actions;
}

void writePicture(const QString &path, QColor color, QSize size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

static QPointF middleOf(QWidget *widget) { return QPointF(widget->width() / 2.0, widget->height() / 2.0); }

void sendEnter(QWidget *widget)
{
    const QPointF at = middleOf(widget);
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

static void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPointF at = middleOf(widget);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void sendPress(QWidget *widget, int button)
{
    const auto b = Qt::MouseButton(button);
    sendMouse(widget, QEvent::MouseButtonPress, b, b);
}

void sendClick(QWidget *widget)
{
    sendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

QAction *actionForKey(QWidget *window, const QKeySequence &key)
{
    for (QAction *action : window->actions())
        if (action->shortcuts().contains(key))
            return action;
    return nullptr;
}

} // namespace bvt::test
