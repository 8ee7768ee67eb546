// Scales, level indexes and unit codes as map requests give them.
#pragma once

#include "krt_geometry.h"

#include <cstdint>
#include <optional>

namespace krt {

inline constexpr int64_t kCoarsestScale = 25'600'000;

// The level index i (0 to 17) with 25,600,000 >> i equal to `scale`.
inline std::optional<int> LevelIndexOfScale(int64_t scale) {
  for (int i = 0; i < kLevelCount; ++i) {
    if ((kCoarsestScale >> i) == scale) return i;
  }
  return std::nullopt;
}

// How many level-13 unit codes a unit of `scale` spans each way.
inline int64_t UnitFactor(int64_t scale) {
  if (scale == 781) return 1;
  if (scale == 1562) return 2;
  return scale * 8192 / 6'400'000;
}

// The codes of the unit of `scale` holding a position, aligned to the factor
// counted from code 0.
struct UnitCodes {
  int64_t x;
  int64_t y;
};
inline UnitCodes UnitCodesAt(int32_t longitude, int32_t latitude, int64_t scale) {
  const int64_t factor = UnitFactor(scale);
  return {(longitude / 900) & -factor, (latitude / 600) & -factor};
}

}  // namespace krt
