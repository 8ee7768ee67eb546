// The main map's own pictures: the two hand cursors and the autoscroll origin
// marker, each 32 x 32 and made once per process (never destroyed).
#pragma once

#include <gdi/types.h>

namespace main_map_input {

inline constexpr int kPictureSize = 32;

// The open hand over the map body (hot spot in the middle).
HCURSOR OpenHandCursor();
// The closed hand while the map is dragged.
HCURSOR ClosedHandCursor();
// The marker of the autoscroll origin; its mask's black pixels are the
// marker's shape.
HICON OriginMarkerIcon();

}  // namespace main_map_input
