/*
 * Builds the progress window from a label, a 0 to 100 bar without text, and a hidden cancel
 * button, stacked vertically with the button pushed to the right. The cancel button and the
 * window's close button both lead to cancel(), which hides the window before it emits canceled().
 * setCancelable shows or hides the button and the close button, and sets the fixed height to fit.
 */
#include "platform/gui/ProgressWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace bvt {

ProgressWindow::ProgressWindow(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowModality(Qt::NonModal);
    // Showing it leaves the focus with the window that runs the loop.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_text = new QLabel(QStringLiteral("Bitte warten ..."), this);
    m_text->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Fortschritt"));
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BtCancel"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setFixedSize(340, 90);
}

void ProgressWindow::setCancelable(bool on)
{
    m_cancel->setVisible(on);
    setWindowFlag(Qt::WindowCloseButtonHint, on);
    // Example: if the button's size hint is 24 high, the window becomes 340 by 120; turning the
    // button off returns it to 90.
    setFixedSize(340, on ? 90 + m_cancel->sizeHint().height() + 6 : 90);
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // The button's own visibility is checked rather than the window's, so a close while not
    // cancelable still closes the window but emits nothing.
    if (m_cancel->isVisibleTo(this))
        cancel();
    QWidget::closeEvent(event);
}

void ProgressWindow::cancel()
{
    hide();
    Q_EMIT canceled();
}

void ProgressWindow::show()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Centred on the primary screen's work area at the current fixed size; without a screen the
    // window keeps its last position.
    if (screen)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    QWidget::show();
    raise();
}

// Example: 130 is shown as 100, and -5 as 0.
void ProgressWindow::setPosition(int percent) { m_bar->setValue(std::clamp(percent, 0, 100)); }

int ProgressWindow::position() const { return m_bar->value(); }

void ProgressWindow::setText(const QString &text)
{
    m_text->setText(text);
    // The bar reads out what it shows the progress of.
    m_bar->setAccessibleDescription(text);
}

QString ProgressWindow::text() const { return m_text->text(); }

} // namespace bvt
