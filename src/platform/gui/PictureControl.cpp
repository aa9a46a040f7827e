/*
 * A label that shows a picture read from a file and can be made a button. As a button it takes
 * focus, emits clicked on a left click released inside it or on Return, Enter or Space, and draws
 * a focus frame over the picture. Painting by hand keeps a disabled picture undimmed. It can also
 * widen a picture to the control by repeating one column between the body and a fixed right edge.
 * An accessibility factory, installed with the first control, presents it as a button with a press
 * action or as a picture.
 */
#include "platform/gui/PictureControl.h"

#include "platform/core/FileError.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace bvt {

namespace {

// What assistive technology reads of a picture control: a button with a press action, or a
// picture; its hint (with the key) is the description.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(PictureControl *control) : QAccessibleWidget(control) {}

    // The factory creates this interface only for PictureControl objects, so the cast holds.
    PictureControl *control() const { return static_cast<PictureControl *>(widget()); }

    QAccessible::Role role() const override
    {
        return control()->isButton() ? QAccessible::Button : QAccessible::Graphic;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !control()->accessibleName().isEmpty())
            return control()->accessibleName();
        if (t == QAccessible::Description && !control()->toolTip().isEmpty())
            return control()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        if (control()->isButton() && control()->isEnabled())
            return {pressAction()};
        return {};
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            control()->press();
    }
};

QAccessibleInterface *pictureAccessible(const QString &className, QObject *object)
{
    // Returning null leaves other classes to Qt's other factories and defaults.
    if (className == QLatin1String(PictureControl::staticMetaObject.className()))
        return new PictureAccessible(static_cast<PictureControl *>(object));
    return nullptr;
}

} // namespace

PictureControl::PictureControl(QWidget *parent, const QString &name) : QLabel(parent)
{
    // The initializer runs once, on the first control ever built, so the factory is installed a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(pictureAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
}

void PictureControl::makeButton(const QString &name, const QKeySequence &key)
{
    // E.g. name "Drucken", key Ctrl+P, no hint: the hint becomes "Drucken (Strg+P)". A hint that
    // already contains "Strg+P" is left unchanged.
    m_button = true;
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(name);
    if (!key.isEmpty()) {
        const QString shown = germanKeyText(key);
        if (hint().isEmpty())
            setHint(name + QStringLiteral(" (") + shown + QLatin1Char(')'));
        else if (!hint().contains(shown))
            setHint(hint() + QStringLiteral(" (") + shown + QLatin1Char(')'));
    } else if (hint().isEmpty()) {
        setHint(name);
    }
}

QString germanKeyText(const QKeySequence &key)
{
    // PortableText gives English modifier names whatever the locale. Ctrl+S becomes Strg+S and
    // Shift+F5 becomes Umschalt+F5, while Alt stays as it is.
    QString text = key.toString(QKeySequence::PortableText);
    text.replace(QLatin1String("Ctrl+"), QLatin1String("Strg+"));
    text.replace(QLatin1String("Shift+"), QLatin1String("Umschalt+"));
    return text;
}

void PictureControl::press()
{
    if (isEnabled())
        Q_EMIT clicked();
}

namespace {

bool isPressKey(const QKeyEvent *event)
{
    const bool key = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Keypad Enter carries KeypadModifier, which is ignored here. Any other modifier, such as
    // Shift+Space, makes the key no press.
    return key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

bool PictureControl::event(QEvent *event)
{
    // A focused button takes its press keys before a window's shortcut does (Return on
    // "Abbrechen" aborts, even where Return is the window's key for the other button).
    if (event->type() == QEvent::ShortcutOverride && m_button && isEnabled()
        && isPressKey(static_cast<QKeyEvent *>(event))) {
        // Accepting the override delivers the key to keyPressEvent instead of firing the window's
        // shortcut.
        event->accept();
        return true;
    }
    return QLabel::event(event);
}

void PictureControl::keyPressEvent(QKeyEvent *event)
{
    if (m_button && isPressKey(event)) {
        event->accept();
        press();
        return;
    }
    QLabel::keyPressEvent(event);
}

void PictureControl::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    // Repaints so the focus frame, which paintEvent draws only while focused, appears or goes.
    update();
}

void PictureControl::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    update();
}

void drawFocusMark(QPainter &painter, const QRect &area)
{
    painter.save();
    // The inset keeps the 2-pixel pen inside the control. White under black dashes keeps the mark
    // visible on both dark and light pictures.
    const QRect frame = area.adjusted(1, 1, -2, -2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(frame);
    QPen dashes(Qt::black, 2, Qt::CustomDashLine);
    // The pattern is in pen widths: 4-pixel dashes with 4-pixel gaps at this pen.
    dashes.setDashPattern({2, 2});
    painter.setPen(dashes);
    painter.drawRect(frame);
    painter.restore();
}

PictureControl::PictureControl(QWidget *parent, const QString &name, const QRect &geometry)
    : PictureControl(parent, name)
{
    setGeometry(geometry);
}

void PictureControl::loadPicture(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw FileError(path, QStringLiteral("Die Datei fehlt."));
    // The format comes from the suffix alone, with detection off: "Logo.PNG" is read as png, and
    // content of another format fails and raises FileError.
    QImageReader reader(path, info.suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw FileError(path, QStringLiteral("Das Bild kann nicht gelesen werden: ") + reader.errorString());
    // The path is stored only after a successful read; a failure leaves both picture and path
    // unchanged.
    setPixmap(QPixmap::fromImage(image));
    m_picturePath = path;
}

void PictureControl::setCentered(bool centered)
{
    m_centered = centered;
    update();
}

void PictureControl::setRightEdge(int pixels)
{
    m_rightEdge = pixels;
    update();
}

void PictureControl::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (isEnabled())
        Q_EMIT mouseEntered();
}

void PictureControl::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (isEnabled())
        Q_EMIT mouseLeft();
}

void PictureControl::mousePressEvent(QMouseEvent *event)
{
    // Every press is accepted and so does not reach the parent; pressed carries the event for any
    // button.
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    Q_EMIT pressed(event);
}

void PictureControl::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool wasPressed = m_leftPressed;
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    // A click needs a left press on this control and a left release inside it; dragging out and
    // releasing outside gives none.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void PictureControl::paintEvent(QPaintEvent *)
{
    // Drawn by hand so that a disabled button keeps its picture instead of a greyed copy.
    const QPixmap picture = pixmap();
    QPainter painter(this);
    if (picture.isNull()) {
        if (m_button && hasFocus())
            drawFocusMark(painter, rect());
        return;
    }
    // On a scaled screen (QT_SCALE_FACTOR, high-DPI) the picture is enlarged: smoothly, not by
    // repeating pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // E.g. picture 100 wide, right edge 20. In a control 150 wide the body 0..79 is drawn, picture
    // column 79 fills 80..129, and the edge takes 130..149. In a control 60 wide the body is cut
    // at 40 and the edge takes 40..59.
    if (m_rightEdge > 0 && width() != picture.width() && picture.width() > m_rightEdge) {
        // Source rectangles are in device pixels, so logical positions are scaled by the picture's
        // pixel ratio.
        const qreal scale = picture.devicePixelRatio();
        const int edge = std::min(m_rightEdge, width());
        const int body = picture.width() - m_rightEdge;
        const int bodyShown = std::min(body, width() - edge);
        const auto source = [scale, &picture](int x, int w) {
            return QRectF(x * scale, 0, w * scale, picture.height() * scale);
        };
        painter.drawPixmap(QRectF(0, 0, bodyShown, picture.height()), picture, source(0, bodyShown));
        if (width() - edge > body)
            painter.drawPixmap(QRectF(body, 0, width() - edge - body, picture.height()), picture, source(body - 1, 1));
        painter.drawPixmap(QRectF(width() - edge, 0, edge, picture.height()), picture,
                           source(picture.width() - edge, edge));
    } else {
        QPoint at(0, 0);
        // A picture larger than the control gets negative offsets and is cut equally on both
        // sides.
        if (m_centered)
            at = QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2);
        painter.drawPixmap(at, picture);
    }
    // The frame is drawn last so it lies over the picture.
    if (m_button && hasFocus())
        drawFocusMark(painter, rect());
}

} // namespace bvt
