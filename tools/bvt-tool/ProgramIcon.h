#pragma once
// bvt-tool icon: the program's icon for the desktop, drawn with QPainter like the demo pictures:
// a blue tile with a gold frame holding four skill tiles, one of them marked with a star.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

// The sizes of the hicolor theme the icon is drawn in.
const QList<int> &programIconSizes();

// The icon at size x size pixels, transparent around its rounded corners.
QImage drawProgramIcon(int size);

// Writes FOLDER/<N>x<N>/apps/<name>.png for every size; throws FileError when one cannot be written.
void writeProgramIcons(const QString &folder, const QString &name);

int icon(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
