// Fitting a real scale to the scales whose maps exist at a position.
#pragma once

#include <base/types.h>

namespace location {

// The scale mask of a position: bit i set means a map of scale index i
// exists there; bits above 13 are ignored. Positions never asked about have
// every scale.
inline constexpr DWORD kAllScales = 0x3FFF;

// The real scale to show instead of `wanted` (0 means `current`) when only
// the scales of `mask` exist: the nearest available scale in the direction
// the user was going. Zooming out or staying (wanted >= current) takes the
// first available scale from wanted's index upwards (1:6,400,000 when none
// is); zooming in takes the first from its index downwards, or the upward
// answer when none is. A wanted scale outside the table searches upwards from
// the finest scale.
LONG FitRealScaleToMask(DWORD mask, LONG wanted, LONG current);

}  // namespace location
