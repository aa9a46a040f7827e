#include "platform/gui/PictureControl.h"

#include "platform/core/FileError.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace bvt {

PictureControl::PictureControl(QWidget *parent, const QString &name) : QLabel(parent)
{
    setObjectName(name);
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
    QImageReader reader(path, info.suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        throw FileError(path, QStringLiteral("Das Bild kann nicht gelesen werden: ") + reader.errorString());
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
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void PictureControl::paintEvent(QPaintEvent *)
{
    // Drawn by hand so that a disabled button keeps its picture instead of a greyed copy.
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    // On a scaled screen (QT_SCALE_FACTOR, high-DPI) the picture is enlarged: smoothly, not by
    // repeating pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_rightEdge > 0 && width() != picture.width() && picture.width() > m_rightEdge) {
        const qreal scale = picture.devicePixelRatio();
        const int edge = std::min(m_rightEdge, width());
        const int body = picture.width() - m_rightEdge;
        const int bodyShown = std::min(body, width() - edge);
        const auto source = [scale, &picture](int x, int w) { return QRectF(x * scale, 0, w * scale, picture.height() * scale); };
        painter.drawPixmap(QRectF(0, 0, bodyShown, picture.height()), picture, source(0, bodyShown));
        if (width() - edge > body)
            painter.drawPixmap(QRectF(body, 0, width() - edge - body, picture.height()), picture, source(body - 1, 1));
        painter.drawPixmap(QRectF(width() - edge, 0, edge, picture.height()), picture,
                           source(picture.width() - edge, edge));
        return;
    }
    QPoint at(0, 0);
    if (m_centered)
        at = QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2);
    painter.drawPixmap(at, picture);
}

} // namespace bvt
