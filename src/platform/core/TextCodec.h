#pragma once
// Windows-1252 bytes <-> QString, exact for all 256 byte values.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace bvt {

QString fromAnsi(QByteArrayView bytes);
// Characters outside Windows-1252 become '?'.
QByteArray toAnsi(const QString &text);

} // namespace bvt
