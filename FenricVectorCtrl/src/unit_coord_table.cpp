/*
 * Precomputes the pixels of every coordinate at six magnifications in one vector, so selecting a
 * magnification only moves two pointers and a lookup is one array read.
 */
#include "unit_coord_table.h"

#include <bit>

namespace fenric_vector {

UnitCoordTable::UnitCoordTable(int32_t width, int32_t height)
    : width_(width), height_(height), tables_(kLevels * 2 * kCoordCount) {
  for (size_t level = 0; level < kLevels; ++level) {
    const int64_t m = int64_t{1} << level;
    int32_t* x = &tables_[level * 2 * kCoordCount];
    int32_t* y = x + kCoordCount;
    for (int32_t v = kMinCoord; v <= kMaxCoord; ++v) {
      // Each level divides last instead of scaling level 0: v = 1 at width 320 and m = 4 gives
      // 1280 / 255 = 5, not 4 * 1.
      x[v - kMinCoord] = static_cast<int32_t>(v * width * m / 255);
      y[v - kMinCoord] = static_cast<int32_t>((255 - v) * height * m / 255);
    }
  }
  SelectMagnification(1);
}

bool UnitCoordTable::SelectMagnification(int32_t m) {
  // A single set bit means a power of two, and its trailing zero count is the level: 8 gives level
  // 3.
  if (m < 1 || m > kMaxMagnification || !std::has_single_bit(static_cast<uint32_t>(m))) return false;
  const size_t level = std::countr_zero(static_cast<uint32_t>(m));
  magnification_ = m;
  x_ = &tables_[level * 2 * kCoordCount];
  y_ = x_ + kCoordCount;
  return true;
}

}  // namespace fenric_vector
