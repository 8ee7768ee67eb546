// Positions as the map windows show them: "E139.45.30.5" is east 139 degrees,
// 45 minutes, 30.5 seconds. Positions are in 1/256 arc-seconds; the tenth of a
// second is rounded half up from the hundredths, carrying into the seconds,
// minutes and degrees. Every value of a LONG is taken, INT_MIN included.
#pragma once

#include <base/types.h>

#include <cstdint>
#include <string>

namespace map_window {

// "<prefix><degrees>.<minutes>.<seconds>.<tenths>" of a value >= 0.
std::string AngleToText(char prefix, int64_t value);

// E for longitudes >= 0, else W and the absolute value.
std::string LongitudeToText(LONG longitude);

// N for latitudes >= 0, else S and the absolute value.
std::string LatitudeToText(LONG latitude);

}  // namespace map_window
