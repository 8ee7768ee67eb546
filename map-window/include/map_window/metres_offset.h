// Distances on the ground as position offsets, on the Bessel 1841 ellipsoid
// the map's positions refer to. Positions are in 1/256 arc-seconds. The
// conversion takes pi as 3.14159, as the map's printed and on-screen scale
// bars always have, so their lengths stay the same.
#pragma once

#include <base/types.h>

namespace map_window {

inline constexpr double kBesselSemiMajorAxis = 6377397.155;
inline constexpr double kBesselFlattening = 1 / 299.152813;
inline constexpr double kBesselSemiMinorAxis = 6356078.962832441;
inline constexpr double kBesselEccentricitySquared = 0.006674372227347433;
inline constexpr double kScaleBarPi = 3.14159;

struct LonLatOffset {
  double longitude;  // 1/256 arc-seconds
  double latitude;   // 1/256 arc-seconds
};

// The offsets of `metres_east` and `metres_north` from `latitude`: the
// latitude offset over the meridian radius at `latitude`, the longitude offset
// over the radius of the parallel reached after the northward step.
LonLatOffset MetresToLonLatOffset(LONG latitude, double metres_east, double metres_north);

}  // namespace map_window
