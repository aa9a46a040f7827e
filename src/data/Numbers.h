#pragma once
// Rounding of percentages and the speed display: to the nearest integer, halves to the even neighbour.
#include <cstdint>

namespace bvt {

int64_t roundHalfEven(double value);
// 100 * done / total, rounded halves to even; 0 when total is 0 or less.
int percentOf(int64_t done, int64_t total);

} // namespace bvt
