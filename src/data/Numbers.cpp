/*
 * Rounds to the nearest integer with halves going to the even neighbour, for doubles and for
 * whole-number percentages.
 */
#include "data/Numbers.h"

#include <cmath>

namespace bvt {

int64_t roundHalfEven(double value)
{
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    if (diff > 0.5)
        return int64_t(floorValue) + 1;
    if (diff < 0.5)
        return int64_t(floorValue);
    // At an exact half the even one of floor and floor + 1 wins: 2.5 gives 2, 3.5 gives 4, -2.5
    // gives -2.
    const int64_t f = int64_t(floorValue);
    return (f % 2 == 0) ? f : f + 1;
}

int percentOf(int64_t done, int64_t total)
{
    if (total <= 0)
        return 0;
    // Exact rational rounding: compare the remainder with half the total.
    const int64_t scaled = done * 100;
    int64_t q = scaled / total;
    int64_t r = scaled % total;
    if (r < 0) {
        r += total;
        --q;
    }
    // For 3 of 8: 300 / 8 is 37 remainder 4, an exact half with odd 37, so 38.
    if (2 * r > total || (2 * r == total && q % 2 != 0))
        ++q;
    return int(q);
}

} // namespace bvt
