#pragma once
// Dressing windows from the active design: pictures from the picture map, the hover convention,
// the style font and colours of labels, and the installation of the design's font.
#include <QColor>
#include <QString>
#include <cstdint>
#include <initializer_list>

class QLabel;
class QWidget;

namespace bvt {

class PictureControl;

// Loads the control's picture named by the picture map. Section: the window's name cut before
// its first "_"; key: the control's name, followed by "On" when hover is true. An empty or
// missing entry changes nothing (outPath untouched). Otherwise *outPath (when outPath is given)
// := GetDesignPath() + the entry, and the picture is loaded from that file; a missing or
// undecodable file throws FileError to the caller.
void LoadSkinImage(QWidget *window, PictureControl *control, QString *outPath, bool hover);

// LoadSkinImage in the normal state for each control, in the order given.
void dressControls(QWidget *window, std::initializer_list<PictureControl *> controls);

// The hover convention: the hover picture while the mouse is over the control, the normal
// picture when it leaves. A disabled control reports no mouse, so it keeps its picture:
// buttons that swap "only while enabled" need nothing more than setEnabled(false).
void wireHover(QWidget *window, PictureControl *control);

// A style colour (red in the lowest byte, green in the next, blue in the third) as a QColor.
QColor styleColor(int32_t value);

// The style font (GetStyleFontName, GetStyleFontSize in points; a size below 1 keeps the
// label's size), the text colour (GetStyleColor(false)) and the background colour
// (GetStyleColor(true)) on the label.
void ApplyStyleFont(QLabel *label);

// Makes the font file usable by the program; false when the file is missing or rejected.
bool InstallFont(const QString &path);

} // namespace bvt
