#pragma once
// What a skill detail pane shows, without its widgets: the skill looked up by name, its picture and
// skill number, the highlighted value ranges of its description, the cost icons with their names and
// places, and the address of the skill's web page. The skill list window has one pane at its bottom,
// the character editor one per side; they differ only in the PaneLayout below.
#include "data/Catalogue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <vector>

namespace bvt {

// ---- Value ranges of a description ----

struct TextRange {
    int start = 0;
    int length = 0;
    bool operator==(const TextRange &) const = default;
};

// The value ranges to draw in the range colour (bold), in text order: each ".." with a number on both
// sides, the numbers taken whole. A number is digits (a point or comma between digits stays inside it,
// "0,5"), on the left with an optional sign before it, on the right with an optional sign before and
// a percent sign after it: "3..12", "+5..10", "5..10%". Brackets, blanks and a full stop after the
// range stay outside; an ellipsis ("...") is no range. Positions are characters (one per byte).
std::vector<TextRange> HighlightRanges(QByteArrayView text);
std::vector<TextRange> HighlightRanges(QStringView text);

// RGB of the ranges; the rest of the text has the system's window text colour, regular style.
struct RgbColour {
    int red, green, blue;
};
inline constexpr RgbColour kRangeColour{0, 221, 0};

// ---- Cost icons ----

inline constexpr int kFirstCostColumn = Catalogue::Upkeep;    // 9
inline constexpr int kLastCostColumn = Catalogue::Adrenaline; // 13

// Icon file and hint key of a cost column 9..13.
QByteArrayView costIconFileName(int column);
QByteArrayView costHintKey(int column);
// The icon file in the active design folder.
QString GetCostIconFile(int column);
// The language text of the column's hint key.
QByteArray GetCostHint(int column);

enum class DetailPane { Bottom, Left, Right };

struct PaneLayout {
    QByteArrayView iconPrefix;  // "ImBottomInfo" + n names icon n (1-based)
    QByteArrayView labelPrefix; // "LbBottomInfo" + n
    int firstX;
    int iconTop;
    int labelTop;
};
const PaneLayout &paneLayout(DetailPane pane);

// One cost of a skill as the pane shows it: icon n at (iconLeft, iconTop), its label with the value
// at (labelLeft, labelTop). labelWidth is the label's width after it was widened by 2 pixels.
struct CostPlacement {
    int column = 0;
    QByteArray value;
    QString iconName;
    QString labelName;
    int iconLeft = 0;
    int iconTop = 0;
    int iconWidth = 0;
    int labelLeft = 0;
    int labelTop = 0;
    int labelWidth = 0;
};

// Widths measured by the widgets: the width of a column's icon picture, and of a label sized to a
// value in the style font. They are asked in showing order (icon 1, label 1, icon 2, ...), so a widget
// may create each control inside its callback; an exception thrown there ends the layout.
using CostIconWidth = std::function<int(int column)>;
using CostLabelWidth = std::function<int(const QByteArray &value)>;

// The costs of a catalogue row in column order 9..13, every value but exactly "0", laid out from the
// pane's first x: icon, 3 pixels, label (2 pixels wider than its text), 5 pixels, next icon.
std::vector<CostPlacement> layoutCostIcons(const Catalogue &cat, int row, DetailPane pane,
                                           const CostIconWidth &iconWidth, const CostLabelWidth &labelWidth);

// ---- The skill shown and its web page ----

struct SkillDetails {
    // The first catalogue row whose name equals the looked-up name, case ignored; -1 when none does
    // (the pane then keeps its description and cost icons).
    int row = -1;
    // programPath("gfx/skills/") + the row's picture file; empty when the name would leave that folder.
    QString picturePath;
    bool pictureExists = false;
    // The row's skill number when its picture exists, else 0 (which turns the web page link off).
    int skillNumber = 0;
    // False when the picture exists but column 5 is no integer. The skill list window reports that as
    // an error after loading the picture and stops showing the skill; the editor stops silently.
    // skillNumber is 0 then and must not replace the pane's number.
    bool numberValid = true;
};
SkillDetails skillDetailsFor(QByteArrayView name, const Catalogue &cat = catalogue());

// The skill's page on the skill-database web site, GetSkillDbUrl() + "bvt-skill" + number + ".html";
// empty (nothing to open) when the number is 0 or below or the program is offline.
QUrl skillPageUrl(int skillNumber);

} // namespace bvt
