/*
 * Draws a character sheet into an image and saves it as a PNG file. characterPicture lays out a
 * fixed-width header with the name, the non-empty classes and a divider line. Below it comes one
 * row per stored skill, with the skill's picture (or an empty frame) and its name, all in the
 * active design's font and colours. saveCharacterPicture asks for a path in the character folder
 * and writes that image there.
 */
#include "characters/gui/CharacterPicture.h"

#include "characters/core/CharacterChecks.h"
#include "characters/core/CharacterFolder.h"
#include "browsing/core/DetailPane.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "presentation/core/Design.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace bvt {

namespace {

constexpr int kWidth = 520;
constexpr int kMargin = 16;
constexpr int kHeaderHeight = 64;
constexpr int kRowHeight = 44;
constexpr int kIconSize = 40;

// When the design gives no font name, a fixed sans-serif family is used instead.
QFont styleFont(int pixels, bool bold)
{
    QFont font(fromAnsi(GetStyleFontName()));
    if (font.family().isEmpty())
        font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QImage characterPicture(const CharacterData &data, const Catalogue &cat)
{
    const QColor background = styleColor(GetStyleColor(true));
    const QColor text = styleColor(GetStyleColor(false));
    // The height grows with the skill count: three skills give 64 + 3 × 44 + 16 = 212 pixels.
    const int height = kHeaderHeight + int(data.skills.size()) * kRowHeight + kMargin;
    QImage image(kWidth, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(text);
    painter.setFont(styleFont(20, true));
    const QRect nameRect(kMargin, 8, kWidth - 2 * kMargin, 28);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(fromAnsi(data.name), Qt::ElideRight, nameRect.width()));
    QStringList classes;
    for (const QByteArray &c : {data.class1, data.class2})
        if (!c.isEmpty() && c != kNoClass)
            classes << fromAnsi(c);
    painter.setFont(styleFont(13, false));
    painter.drawText(QRect(kMargin, 36, kWidth - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     classes.join(QStringLiteral(" / ")));
    QColor line = text;
    // The divider and the empty icon frames use the text colour at partial opacity.
    line.setAlpha(90);
    painter.setPen(line);
    painter.drawLine(kMargin, kHeaderHeight - 4, kWidth - kMargin, kHeaderHeight - 4);

    int y = kHeaderHeight;
    for (const QByteArray &skill : data.skills) {
        const SkillDetails details = skillDetailsFor(skill, cat);
        const QRect icon(kMargin, y + 2, kIconSize, kIconSize);
        // A missing or unreadable picture gives a null image, and the row then shows an outlined
        // square instead.
        const QImage picture = details.pictureExists ? QImage(details.picturePath) : QImage();
        if (!picture.isNull()) {
            painter.drawImage(icon, picture);
        } else {
            painter.setPen(line);
            // The frame is shrunk by one pixel so its outline stays inside the 40-pixel square.
            painter.drawRect(icon.adjusted(0, 0, -1, -1));
        }
        painter.setPen(text);
        // Elite skills are drawn bold. A skill the catalogue lacks (row below 0) is drawn plain
        // and shown by its stored text.
        const bool elite = details.row >= 0 && cat.cell(Catalogue::Type, details.row) == "Elite-Fertigkeit";
        painter.setFont(styleFont(14, elite));
        const QString name = details.row >= 0 ? fromAnsi(cat.cell(Catalogue::Name, details.row)) : fromAnsi(skill);
        // The text starts 10 pixels right of the icon and is centred vertically in the 44-pixel
        // row.
        painter.drawText(QRect(kMargin + kIconSize + 10, y, kWidth - 3 * kMargin - kIconSize, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        y += kRowHeight;
    }
    return image;
}

QString saveCharacterPicture(QWidget *parent, const CharacterData &data, const Catalogue &cat)
{
    QString proposed = proposedCharacterFileName(fromAnsi(data.name));
    // A name that yields no file name falls back to a fixed one.
    if (proposed.isEmpty())
        proposed = QStringLiteral("Charakter");
    const QString path = FileDialogs::saveFile(parent, QStringLiteral("Bild (*.png)|*.png"), QStringLiteral("png"),
                                               proposed + QStringLiteral(".png"), characterFolder());
    if (path.isEmpty())
        return {};
    // A failed write shows an error and returns empty, the same result as a cancelled dialog.
    if (!characterPicture(data, cat).save(path, "PNG")) {
        Dialogs::error(
            QString::fromUtf8("Das Bild „%1“ konnte nicht gespeichert werden.").arg(QDir::toNativeSeparators(path)));
        return {};
    }
    return path;
}

} // namespace bvt
