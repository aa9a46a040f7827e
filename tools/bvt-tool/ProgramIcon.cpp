/*
 * Draws the desktop icon on a 256-unit canvas scaled to each requested size, and writes one PNG
 * per size into a hicolor-style folder tree. drawProgramIcon paints a rounded tile with a vertical
 * gradient and a gold frame, then a 2x2 grid of coloured tiles; the fourth tile gets a light-gold
 * frame and a five-pointed star from star(). writeProgramIcons goes through programIconSizes,
 * creating each size's folder before saving into it. icon is the command front end: it takes
 * FOLDER and an optional name.
 */
#include "ProgramIcon.h"

#include "platform/core/FileError.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace bvt::tool {

namespace {

// The colours of the standard demo design.
const QColor kTop(0x34, 0x49, 0x6e);
const QColor kBottom(0x12, 0x1a, 0x2b);
const QColor kGold(0xc9, 0xa4, 0x5c);
const QColor kLightGold(0xf2, 0xd5, 0x8c);
const QColor kTiles[] = {QColor(0x4d, 0x8f, 0xc4), QColor(0x5f, 0xa8, 0x6b), QColor(0xb8, 0x57, 0x4a),
                         QColor(0x8a, 0x68, 0xb8)};

// The ten points alternate between the outer and inner radius, 36 degrees apart. They start at -90
// degrees, so the first outer point is straight up.
QPolygonF star(const QPointF &centre, double outer, double inner)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -M_PI / 2 + i * M_PI / 5;
        points << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return points;
}

} // namespace

const QList<int> &programIconSizes()
{
    static const QList<int> sizes = {16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QImage drawProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure is a share of the size, so all sizes show the same picture.
    p.scale(size / 256.0, size / 256.0);

    const QRectF tile(8, 8, 240, 240);
    QLinearGradient background(tile.topLeft(), tile.bottomLeft());
    background.setColorAt(0, kTop);
    background.setColorAt(1, kBottom);
    p.setPen(QPen(kGold, 12));
    p.setBrush(background);
    p.drawRoundedRect(tile, 44, 44);

    // Four skill tiles; the last one chosen (gold frame, star).
    const double cell = 78;
    const double gap = 16;
    // left is 128 - 78 - 8 = 42, so the columns span 42..120 and 136..214. The grid is centred on
    // 128 with a 16-unit gap.
    const double left = 128 - cell - gap / 2;
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the row, so i == 3 is the bottom-right tile.
        const QRectF r(left + (i % 2) * (cell + gap), left + (i / 2) * (cell + gap), cell, cell);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, kTiles[i].lighter(130));
        g.setColorAt(1, kTiles[i].darker(140));
        const bool chosen = i == 3;
        p.setPen(QPen(chosen ? kLightGold : kBottom, chosen ? 10 : 4));
        p.setBrush(g);
        p.drawRoundedRect(r, 14, 14);
        if (chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(kLightGold);
            // With a 78-unit cell the star's radii are about 28.1 and 11.7 units.
            p.drawPolygon(star(r.center(), cell * 0.36, cell * 0.15));
        }
    }
    return image;
}

void writeProgramIcons(const QString &folder, const QString &name)
{
    for (int size : programIconSizes()) {
        const QString dir = QDir(folder).filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        // mkpath also succeeds when the folder already exists, so a second run overwrites the
        // pictures in place.
        if (!QDir().mkpath(dir))
            throw FileError(dir, QStringLiteral("cannot create the folder"));
        if (!drawProgramIcon(size).save(path, "PNG"))
            throw FileError(path, QStringLiteral("cannot write the picture"));
    }
}

int icon(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1 && args.size() != 2) {
        err << "error: expected icon FOLDER [NAME]\n";
        return 2;
    }
    // With only FOLDER given, the files are named brevant.png.
    const QString name = args.value(1, QStringLiteral("brevant"));
    writeProgramIcons(args[0], name);
    out << "wrote " << programIconSizes().size() << " sizes of " << name << ".png into " << args[0] << "\n";
    return 0;
}

} // namespace bvt::tool
