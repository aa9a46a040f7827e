// Where the header pictures stand for changed column widths and a sideways scroll.
#include "browsing/core/GridColumnLayout.h"

#include <gtest/gtest.h>

namespace bvt {
namespace {

// Each header overlaps its left neighbour by one pixel: the first ends at 8 + 156 = 164 and the
// next starts at 163.
const std::vector<QRect> kHeaders = {QRect(8, 88, 156, 20), QRect(163, 88, 82, 20), QRect(244, 88, 141, 20)};
// Column widths the headers were drawn for; each header is 3 wider than its column, 153 + 3 = 156.
const std::vector<int> kStart = {153, 80, 139};

TEST(GridColumnLayout, HeadersGrowWithTheirColumnsAndThoseRightOfThemMove)
{
    struct Case {
        const char *what;
        std::vector<int> widths;
        int scroll;
        std::vector<QRect> places;
    };
    // A width change moves every later header by the difference, 173 - 153 = 20; a scroll of 30
    // shifts all left, 8 - 30 = -22.
    const Case cases[] = {
        {"starting widths: the places as they were", kStart, 0, kHeaders},
        {"first column wider",
         {173, 80, 139},
         0,
         {QRect(8, 88, 176, 20), QRect(183, 88, 82, 20), QRect(264, 88, 141, 20)}},
        {"middle column narrower",
         {153, 50, 139},
         0,
         {QRect(8, 88, 156, 20), QRect(163, 88, 52, 20), QRect(214, 88, 141, 20)}},
        {"scrolled by 30", kStart, 30, {QRect(-22, 88, 156, 20), QRect(133, 88, 82, 20), QRect(214, 88, 141, 20)}},
        {"last column wider and scrolled",
         {153, 80, 200},
         61,
         {QRect(-53, 88, 156, 20), QRect(102, 88, 82, 20), QRect(183, 88, 202, 20)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(headerPlaces(kHeaders, kStart, c.widths, c.scroll), c.places) << c.what;
}

TEST(GridColumnLayout, ADraggedColumnKeepsAMinimumWidth)
{
    // draggedWidth adds the drag distance and stops at kMinColumnWidth.
    EXPECT_EQ(draggedWidth(80, 20), 100);
    EXPECT_EQ(draggedWidth(80, -50), 30);
    EXPECT_EQ(draggedWidth(80, -70), kMinColumnWidth);
    // Even below that minimum the header stays 3 wider than its column: 1 gives 4 and 0 gives 3.
    EXPECT_EQ(headerPlaces(kHeaders, kStart, std::vector<int>{1, 80, 139}, 0)[0].width(), 4);
    EXPECT_EQ(headerPlaces(kHeaders, kStart, std::vector<int>{0, 80, 139}, 0)[0].width(), 3);
}

} // namespace
} // namespace bvt
