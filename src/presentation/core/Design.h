#pragma once
// The active design: its folder, the style file with its getters, the picture map lookup,
// and the rule for names taken from the design lists.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace bvt {

// The design folder, a full path ending in "/". The skin name is read from bvt.ini once per run.
QString GetDesignPath();
// Forgets the skin name held for the run (tests).
void resetDesignPath();

QByteArray GetStyleFontName();
QByteArray GetStyleFontFile();
int32_t GetStyleFontSize();
// The background colour when true, the text colour when false (red in the lowest byte).
int32_t GetStyleColor(bool background);

// The picture-map section of a window: its name cut before the first "_", blanks removed.
QByteArray skinSection(QByteArrayView windowName);
// The picture file named by the map for a control (key + "On" for hover); empty when none.
QByteArray skinPictureName(QByteArrayView windowName, QByteArrayView controlName, bool hover);

// True when a name from a list is a relative path that stays inside its folder:
// not empty, not absolute, no drive, no ".." segment ("/" and "\" both separate).
bool isSafeRelativePath(QByteArrayView name);

} // namespace bvt
