/*
 * A progress bar that changes its value with painting held back, and paints a flat frame with a
 * highlight fill that grows with the value.
 */
#include "platform/gui/SmoothProgressBar.h"

#include <QPainter>

namespace bvt {

SmoothProgressBar::SmoothProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void SmoothProgressBar::setValue(int value)
{
    // An equal value returns at once, so nothing is emitted or repainted.
    if (value == this->value())
        return;
    // Without updates the bar cannot paint at once; allowing them again asks for a paint later.
    setUpdatesEnabled(false);
    QProgressBar::setValue(value);
    setUpdatesEnabled(true);
}

void SmoothProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The rectangle is shrunk by one because drawRect with a 1 px pen covers one pixel past the
    // rectangle's right and bottom edges.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const qint64 span = qint64(maximum()) - minimum();
    // 64-bit arithmetic keeps the product from overflowing on wide ranges. Example: range 0 to
    // 100, value 40 and width 202 give 40*200/100 = 80 px inside the 1 px frame. An empty range
    // fills nothing.
    const int filled = span > 0 ? int((qint64(value()) - minimum()) * (width() - 2) / span) : 0;
    if (filled > 0)
        painter.fillRect(QRect(1, 1, filled, height() - 2), palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
}

} // namespace bvt
