#pragma once
// The active design: its folder, the style file with its getters, the picture map lookup,
// and the rule for names taken from the design lists.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

namespace bvt {

class TMemIniFile;

// The design folder, a full path ending in "/". The skin name is read from bvt.ini once per run; an
// empty name, "standard" and a name without a folder in gfx/custom/ mean the standard design.
QString GetDesignPath();
// The standard design's folder, programPath("gfx/design/").
QString standardDesignPath();
// The skin name held for the run (lower case), read from bvt.ini when none is held yet.
QByteArray skinName();
// Uses the standard design for the rest of the run; bvt.ini keeps the chosen name.
void useStandardDesignForThisRun();
// Forgets the skin name held for the run (tests).
void resetDesignPath();

// The pictures the picture map names (every value of every window's section) that are missing in
// the design folder, each once, in map order.
QList<QByteArray> missingMapPictures(const TMemIniFile &map, const QString &designFolder);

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
