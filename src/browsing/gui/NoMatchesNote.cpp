#include "browsing/gui/NoMatchesNote.h"

#include <QAbstractItemView>
#include <QEvent>

namespace bvt {

NoMatchesNote::NoMatchesNote(QAbstractItemView *view) : QLabel(kText, view->viewport()), m_area(view->viewport())
{
    setObjectName(QStringLiteral("NoMatches"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // Clicks and the wheel still reach the view underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont italic = view->font();
    italic.setItalic(true);
    setFont(italic);
    // The view's own colours, dimmed: the note belongs to the list, whatever the design.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, view->palette().color(QPalette::PlaceholderText));
    setPalette(colours);
    setGeometry(m_area->rect());
    m_area->installEventFilter(this);
    hide();
}

void NoMatchesNote::setShown(bool shown)
{
    setGeometry(m_area->rect());
    setVisible(shown);
}

bool NoMatchesNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        setGeometry(m_area->rect());
    return QLabel::eventFilter(watched, event);
}

} // namespace bvt
