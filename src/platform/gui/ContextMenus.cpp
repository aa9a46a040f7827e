/*
 * Entries run their work through a queued connection, so it starts only after the menu's own event
 * handling has returned. popupContextMenu marks the menu to delete itself when it closes and then
 * shows it.
 */
#include "platform/gui/ContextMenus.h"

#include <QAction>
#include <QMenu>

namespace bvt {

QAction *addDeferredEntry(QMenu *menu, const QString &text, const QKeySequence &key, const QObject *context,
                          std::function<void()> work)
{
    QAction *entry = menu->addAction(text);
    entry->setShortcut(key);
    // Queued: the call waits in the event queue, and Qt drops it if context is destroyed first.
    QObject::connect(
        entry, &QAction::triggered, context, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
    return entry;
}

QAction *addDeferredEntry(QMenu *menu, QAction *action)
{
    QAction *entry =
        addDeferredEntry(menu, action->text(), action->shortcut(), action, [action] { action->trigger(); });
    entry->setShortcuts(action->shortcuts());
    entry->setEnabled(action->isEnabled());
    entry->setObjectName(action->objectName());
    return entry;
}

void popupContextMenu(QMenu *menu, const QPoint &at)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

} // namespace bvt
