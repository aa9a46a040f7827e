/*
 * Dresses widgets from the active design: picture names come from the picture map, keyed by the
 * window's and the control's object names, and the files come from GetDesignPath. Labels get the
 * style font and colours from style.ini.
 */
#include "presentation/gui/Skin.h"

#include "platform/core/TextCodec.h"
#include "platform/gui/PictureControl.h"
#include "presentation/core/Design.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

namespace bvt {

void LoadSkinImage(QWidget *window, PictureControl *control, QString *outPath, bool hover)
{
    const QByteArray picture = skinPictureName(toAnsi(window->objectName()), toAnsi(control->objectName()), hover);
    if (picture.isEmpty())
        return;
    const QString path = GetDesignPath() + fromAnsi(picture);
    // outPath is written before loading, so the caller has the path even when loadPicture throws.
    if (outPath)
        *outPath = path;
    control->loadPicture(path);
}

void dressControls(QWidget *window, std::initializer_list<PictureControl *> controls)
{
    for (PictureControl *control : controls)
        LoadSkinImage(window, control, nullptr, false);
}

void wireHover(QWidget *window, PictureControl *control)
{
    // The control is the context object, so both connections end with it; each enter or leave
    // looks the picture up and loads its file again.
    QObject::connect(control, &PictureControl::mouseEntered, control,
                     [window, control] { LoadSkinImage(window, control, nullptr, true); });
    QObject::connect(control, &PictureControl::mouseLeft, control,
                     [window, control] { LoadSkinImage(window, control, nullptr, false); });
}

QColor styleColor(int32_t value)
{
    // Read as unsigned bits, so -1 gives white and the top byte is ignored. Example: 255 gives red
    // 255, green 0, blue 0.
    const auto bits = static_cast<uint32_t>(value);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

void ApplyStyleFont(QLabel *label)
{
    QFont font = label->font();
    font.setFamily(fromAnsi(GetStyleFontName()));
    const int32_t size = GetStyleFontSize();
    if (size > 0)
        font.setPointSize(size);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, styleColor(GetStyleColor(false)));
    palette.setColor(QPalette::Window, styleColor(GetStyleColor(true)));
    label->setPalette(palette);
    // A label does not paint its Window colour unless it fills its background.
    label->setAutoFillBackground(true);
}

bool InstallFont(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    return QFontDatabase::addApplicationFont(path) != -1;
}

} // namespace bvt
