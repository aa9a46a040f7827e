#pragma once
// Where the skill list's header pictures stand when the user has changed the grid's column
// widths or scrolled it sideways: a header grows with its column, and the headers right of it
// move by the same amount. At the starting widths the headers keep their places exactly.
#include <QRect>

#include <span>
#include <vector>

namespace bvt {

// The narrowest a column can be dragged.
inline constexpr int kMinColumnWidth = 24;

// headers: the places at the starting widths; startWidths and widths: the columns' widths then
// and now; scroll: how far the grid is scrolled to the right.
std::vector<QRect> headerPlaces(std::span<const QRect> headers, std::span<const int> startWidths,
                                std::span<const int> widths, int scroll);

// The width after a drag of the column's right border by `delta` pixels.
int draggedWidth(int width, int delta);

} // namespace bvt
