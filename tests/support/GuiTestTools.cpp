/*
 * Drives widgets in tests by sending synthetic events through QCoreApplication::sendEvent, and
 * reads back what the dialog and desktop seams recorded. Mouse events land at the widget's middle.
 * Key events go to whatever keyReceiver picks at the moment of sending, and the release is
 * resolved again after the press because the press may open a popup or move focus. When no popup
 * and no focus widget exist, keys fall back to the active window, so activate is needed first;
 * with no receiver at all the key fails the test.
 */
#include "support/GuiTestTools.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace bvt::test {

QStringList shownBoxTexts(std::optional<Dialogs::Kind> kind)
{
    QStringList texts;
    // A nullopt kind keeps every box, in the order Dialogs::shown gives them.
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
    // Without a format argument QImage::save picks the format from the extension; a failure is
    // reported with the path but the test goes on.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// Halves are taken in floating point, so a widget 5 pixels wide gives 2.5.
static QPointF middleOf(QWidget *widget) { return QPointF(widget->width() / 2.0, widget->height() / 2.0); }

void sendEnter(QWidget *widget)
{
    const QPointF at = middleOf(widget);
    // The middle point serves as both the local and the scene position.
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
    // The int maps straight to Qt::MouseButton: the default 1 is Qt::LeftButton and 2 is
    // Qt::RightButton.
    const auto b = Qt::MouseButton(button);
    sendMouse(widget, QEvent::MouseButtonPress, b, b);
}

void sendClick(QWidget *widget)
{
    sendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    // The release holds NoButton, since the left button is no longer down once it is released.
    sendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

QAction *actionForKey(QWidget *window, const QKeySequence &key)
{
    // Only the window's own actions are searched, not those of its children; the first action
    // whose shortcuts contain the exact sequence wins.
    for (QAction *action : window->actions())
        if (action->shortcuts().contains(key))
            return action;
    return nullptr;
}

} // namespace bvt::test

namespace bvt::test {

bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // Polls events in 20 ms slices for up to five seconds, because activation takes effect only
    // while events are processed.
    const QDeadlineTimer deadline(5000);
    while (QApplication::activeWindow() != window && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QApplication::activeWindow() == window;
}

static QWidget *keyReceiver()
{
    // An open popup takes keys before the focus widget, and gets them itself when none of its
    // children has focus.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

static QString keyText(QKeyCombination key)
{
    // With Control, Alt or Meta the key carries no text, so Ctrl+S sends none. Only Return, Enter
    // and Escape get text here; typeKeys passes its own.
    if (key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        break;
    }
    return {};
}

static void sendKeyPair(QKeyCombination key, const QString &text)
{
    QWidget *receiver = keyReceiver();
    ASSERT_NE(receiver, nullptr) << "no active window for the key";
    // Not marked spontaneous: the application offers it to the shortcuts before the widget, as it
    // does with a key from the window system.
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    QCoreApplication::sendEvent(receiver, &press);
    // The receiver is looked up again because the press may have closed a popup or moved focus;
    // when none is left, no release is sent.
    if (QWidget *after = keyReceiver()) {
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
        QCoreApplication::sendEvent(after, &release);
    }
    // Events posted while the key was handled are run before the call returns.
    QCoreApplication::processEvents();
}

void pressKey(QKeyCombination key) { sendKeyPair(key, keyText(key)); }

QMenu *openContextMenuByKey()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    // What the window system sends for the menu key: a keyboard context-menu event to the focus
    // widget, which passes it to its parents until one takes it.
    const QPoint middle = focus->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, middle, focus->mapToGlobal(middle));
    QCoreApplication::sendEvent(focus, &event);
    QCoreApplication::processEvents();
    // Null when no handler opened a popup, or when the popup is not a QMenu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        const QChar upper = c.toUpper();
        // Qt::Key_A to Key_Z equal uppercase ASCII, so 'a' becomes Key_A; a character at 0x80 or
        // above, such as 'ä', becomes Key_unknown but still carries its text.
        const Qt::Key key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        // Shift is added only for uppercase letters, so '!' is sent without it.
        const Qt::KeyboardModifiers shift = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        sendKeyPair(QKeyCombination(shift, key), QString(c));
    }
}

void expectSkinnedWindow(const QWidget *window, const QString &name, const QString &title, QSize size)
{
    EXPECT_EQ(window->objectName(), name);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(window->size(), size);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
}

void expectControlsAtTheirPlaces(std::initializer_list<ControlPlace> places, PlacesShown shown)
{
    for (const ControlPlace &p : places) {
        EXPECT_EQ(p.control->objectName(), QLatin1String(p.name));
        EXPECT_EQ(p.control->geometry(), p.geometry) << p.name;
        // With Any, only the name and the geometry are checked.
        if (shown == PlacesShown::NoneHidden) {
            EXPECT_FALSE(p.control->isHidden()) << p.name;
        }
    }
}

} // namespace bvt::test
