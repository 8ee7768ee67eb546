// The map windows' own cursors by resource id: the grabbing hand of a drag
// (202 in the sub map, 204 in the main map) and the open hand over the map
// area (206, 214). The window layer shows only its predefined cursors, so
// each stands for the nearest of those.
#pragma once

#include <gdi/types.h>

namespace map_window {

// The cursor for a map window's cursor resource; the arrow for any other id.
HCURSOR MapCursor(int resource_id);

}  // namespace map_window
