// The texts of the main map's three labels: the land name at the centre, the
// scale and the centre's coordinates.
#pragma once

#include <base/types.h>

#include <string>
#include <string_view>

namespace tarkel_main_map {

// The longest land name shown, in bytes of code page 932.
inline constexpr size_t kLandNameBytes = 127;

// The land name cut to kLandNameBytes between characters.
std::u16string_view LandNameText(std::u16string_view land_name);

// "1/12,500" and the like for the scales 1:1,562 to 1:6,400,000 of the
// table; empty for 1:781 and any other value.
std::u16string ScaleText(LONG real_scale);

// "E139.45.30.5" and "N35.40.20.3": the centre's longitude and latitude as
// the coordinate label shows them, one after the other.
std::u16string LongitudeText(LONG longitude);
std::u16string LatitudeText(LONG latitude);

}  // namespace tarkel_main_map
