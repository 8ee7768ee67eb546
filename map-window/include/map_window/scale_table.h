// The fourteen real scales a map window shows, by scale index (0 = 1:781 up to
// 13 = 1:6,400,000), and the range of real scales the windows accept.
#pragma once

#include <base/types.h>

namespace map_window {

inline constexpr LONG kMinRealScale = 781;
inline constexpr LONG kMaxRealScale = 6400000;
inline constexpr int kScaleCount = 14;

// The index of a real scale of the table; -1 for any other value.
int RealScaleToIndex(LONG real_scale);

// The real scale of an index 0..13; -1 for any other index.
LONG IndexToRealScale(int index);

// Whether a map window takes this real scale. Below 1:781 the map's unit
// factor is 0 and the plot control's conversions would divide by it.
constexpr bool IsAcceptedRealScale(LONG real_scale) {
  return real_scale >= kMinRealScale && real_scale <= kMaxRealScale;
}

}  // namespace map_window
