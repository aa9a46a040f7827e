/*
 * Moves each header picture by the scroll and by the growth of every column to its left, and
 * widens it by its own column's growth.
 */
#include "browsing/core/GridColumnLayout.h"

#include <algorithm>

namespace bvt {

std::vector<QRect> headerPlaces(std::span<const QRect> headers, std::span<const int> startWidths,
                                std::span<const int> widths, int scroll)
{
    std::vector<QRect> places;
    places.reserve(headers.size());
    int shift = -scroll;
    for (size_t i = 0; i < headers.size(); ++i) {
        // A column missing from either width list counts as unchanged; a header never gets
        // narrower than 1.
        const int grown = i < widths.size() && i < startWidths.size() ? widths[i] - startWidths[i] : 0;
        QRect place = headers[i];
        place.translate(shift, 0);
        place.setWidth(std::max(1, place.width() + grown));
        places.push_back(place);
        shift += grown;
    }
    return places;
}

int draggedWidth(int width, int delta) { return std::max(kMinColumnWidth, width + delta); }

} // namespace bvt
