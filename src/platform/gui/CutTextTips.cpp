#include "platform/gui/CutTextTips.h"

#include "platform/gui/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace bvt {

CutTextTips::CutTextTips(QAbstractItemView *view) : QObject(view), m_view(view), m_viewport(view->viewport())
{
    m_viewport->installEventFilter(this);
}

QString CutTextTips::tipFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return {};
    // The cell's room for text: its width less the margins the style draws on both sides.
    const int margin = m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
    const int room = m_view->visualRect(index).width() - 2 * margin;
    return m_view->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool CutTextTips::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is compared by the pointer kept at start: while the view is being destroyed its
    // viewport still sends events, and the view may no longer be asked for anything.
    if (event->type() != QEvent::ToolTip || watched != m_viewport)
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = m_view->indexAt(help->pos());
    const QString tip = tipFor(index);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), plainTip(tip), m_viewport, m_view->visualRect(index));
    return true;
}

} // namespace bvt
