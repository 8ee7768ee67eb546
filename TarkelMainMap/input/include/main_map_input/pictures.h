// The marker of the autoscroll origin, 32 x 32 and made once per process
// (never destroyed).
#pragma once

#include <gdi/types.h>
#include <map_window/pixel_art.h>

namespace main_map_input {

inline constexpr int kPictureSize = map_window::kPixelArtSize;

// Its mask's black pixels are the marker's shape.
HICON OriginMarkerIcon();

}  // namespace main_map_input
