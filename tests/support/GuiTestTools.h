#pragma once
// Helpers of the window tests: real small pictures, and mouse events delivered to a control
// through the application object (so its error display sees what the handlers throw).
#include <QColor>
#include <QKeyCombination>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"

#include <QStringList>

#include <initializer_list>
#include <optional>
#include <ostream>

class QAction;
class QKeySequence;
class QMenu;
class QWidget;

namespace bvt::test {

// Writes a real JPEG of one colour (folders created); the file name's extension selects the format.
void writePicture(const QString &path, QColor color = Qt::darkGray, QSize size = QSize(22, 22));

void sendEnter(QWidget *widget);
void sendLeave(QWidget *widget);
// A left-button press and release in the middle of the widget.
void sendClick(QWidget *widget);
void sendPress(QWidget *widget, int button = 1);

// The window's action that this key triggers (as a key press would); null when there is none.
QAction *actionForKey(QWidget *window, const QKeySequence &key);

// Makes the window the active one, as a click on it would; false when the platform did not.
bool activate(QWidget *window);
// A key pressed and released on the keyboard: it goes to the focus widget of the active window
// and through the program's shortcuts first, as a real key does.
void pressKey(QKeyCombination key);
// Text typed key by key into the focus widget.
void typeKeys(const QString &text);
// The menu key on the focus widget: the context menu it opens, or null.
QMenu *openContextMenuByKey();

// A skinned window as it opens: its object name, title, size and the missing frame.
void expectSkinnedWindow(const QWidget *window, const QString &name, const QString &title, QSize size);

// Where a test expects a control of a window: its object name and geometry.
struct ControlPlace {
    QWidget *control;
    const char *name;
    QRect geometry;
};
enum class PlacesShown { Any, NoneHidden };
// Each control has its name and sits at its place (and, with NoneHidden, is not hidden).
void expectControlsAtTheirPlaces(std::initializer_list<ControlPlace> places, PlacesShown shown = PlacesShown::Any);

// The texts of the message boxes recorded so far (of one kind, or of every kind).
QStringList shownBoxTexts(std::optional<Dialogs::Kind> kind = std::nullopt);
// What the desktop seam was asked to do so far, in order.
QList<Desktop::Action> desktopActions();

} // namespace bvt::test

// Readable geometry in test failures.
inline void PrintTo(const QPoint &p, std::ostream *os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
inline void PrintTo(const QSize &s, std::ostream *os) { *os << s.width() << "x" << s.height(); }
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << "x" << r.height();
}
