// The map windows' own cursors: the open hand over the map area and the
// closed hand that holds the map while it is dragged, shared by both
// windows by their resource ids (202 and 204 the closed hand, 206 and 214
// the open one).
#pragma once

#include <gdi/types.h>

namespace map_window {

// Each hand is made once and kept for the life of the process, as the system
// keeps its shared cursors.
HCURSOR OpenHandCursor();
HCURSOR ClosedHandCursor();

// The cursor for a map window's cursor resource; the arrow for any other id.
HCURSOR MapCursor(int resource_id);

}  // namespace map_window
