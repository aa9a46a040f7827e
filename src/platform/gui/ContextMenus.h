#pragma once
// Context menus whose entries do their work once the menu is done with the click or key that chose
// the entry. The work may service pending events (a filter pass, a progress window, a file
// dialog), and a shown menu deletes itself when it closes: run inside the menu's own event
// handling, the work could delete the menu while its code is still running.
#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QPoint;

namespace bvt {

// An entry that runs the work after the menu's event handling has returned, while context exists.
QAction *addDeferredEntry(QMenu *menu, const QString &text, const QKeySequence &key, const QObject *context,
                          std::function<void()> work);
// An entry for one of the window's actions: its text, keys and enabled state, triggering it the
// same deferred way.
QAction *addDeferredEntry(QMenu *menu, QAction *action);

// Shows the menu at a point of the screen; it deletes itself once closed.
void popupContextMenu(QMenu *menu, const QPoint &at);

} // namespace bvt
