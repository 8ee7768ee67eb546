// The map's fourteen real scales, finest first, and the size of a map unit at
// a real scale: the tables that the vector map, the plot control and the map
// windows must agree on.
#pragma once

#include <array>
#include <cstdint>

namespace map_scales {

inline constexpr std::array<int32_t, 14> kRealScales = {781,    1562,   3125,   6250,   12500,   25000,   50000,
                                                        100000, 200000, 400000, 800000, 1600000, 3200000, 6400000};

// The index of a real scale in kRealScales (its scale identifier), or -1.
constexpr int IndexOf(int64_t real_scale) {
  for (size_t i = 0; i < kRealScales.size(); ++i) {
    if (kRealScales[i] == real_scale) return static_cast<int>(i);
  }
  return -1;
}

// The unit factor of a real scale: 1 for 1:781, 8192 for 1:6400000, 0 below
// 781. A map unit spans factor * 900 longitude and factor * 600 latitude
// units (1/256 arc-second) over 320 x 240 pixels.
constexpr int64_t UnitFactor(int64_t real_scale) { return (real_scale + 1) * 8192 / 6400000; }

}  // namespace map_scales
