// Where an edge crosses the sample lines of successive rows, for the filled
// polygons and the bands of wide lines: the first pixel at or right of the
// edge on row y's sample line (y * kFixedOne), computed exactly once with
// wide arithmetic and then stepped row by row with a quotient and remainder,
// which stay exact without it.
#pragma once

#include "raster.h"

namespace gdi {

using Wide = __int128;

// Division rounding down or up, for 64-bit values and for the wide products of crossings.
template <typename Int>
int64_t FloorDivide(Int a, Int b) {
  Int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int64_t>(q);
}
template <typename Int>
int64_t CeilDivide(Int a, Int b) {
  return -FloorDivide<Int>(-a, b);
}

struct EdgeStep {
  int64_t x;       // ceil(N / D) for the numerator N of this row
  int64_t excess;  // x * D - N, in [0, D)
  int64_t step;    // the whole pixels the crossing moves per row
  int64_t step_rest;
  int64_t denominator;

  // The crossing on row y of the line through `top` and `bottom` (top.y < bottom.y).
  static EdgeStep At(FixedPoint top, FixedPoint bottom, int64_t y) {
    EdgeStep e;
    const Wide dy = bottom.y - top.y;
    e.denominator = static_cast<int64_t>(dy * kFixedOne);
    const Wide num = Wide(top.x) * dy + (Wide(y) * kFixedOne - top.y) * Wide(bottom.x - top.x);
    e.x = CeilDivide<Wide>(num, e.denominator);
    e.excess = static_cast<int64_t>(Wide(e.x) * e.denominator - num);
    const int64_t increment = kFixedOne * (bottom.x - top.x);  // of N per row
    e.step = FloorDivide<int64_t>(increment, e.denominator);
    e.step_rest = increment - e.step * e.denominator;
    return e;
  }

  // Without a branch: whether the remainder wraps follows the edge's slope
  // from row to row and would be mispredicted about as often as not.
  void NextRow() {
    x += step;
    excess -= step_rest;
    const int64_t wrapped = excess >> 63;  // all ones when the remainder went below 0
    x -= wrapped;
    excess += denominator & wrapped;
  }
};

}  // namespace gdi
