// The sub map's scale and where it first appears.
#pragma once

#include <base/types.h>
#include <gdi/types.h>

namespace tarkel_sub_map {

// The sub map's real scale for the main map's: about eight times it, as
// trunc((main + 1) x 0.00128) x 6250, held to the scale table (6,250 ..
// 6,400,000, a value between two scales taking the lower one), so that a main
// scale the table does not have still gives the sub map one it has.
LONG SubMapRealScale(LONG main_real_scale);

// The window rectangle `window` moved so that its top-left corner lies at
// `corner`, its size kept, then moved back inside `work_area` as far as it
// fits (left and top edges win for a window larger than the work area).
RECT PlaceAt(const RECT& window, POINT corner, const RECT& work_area);

}  // namespace tarkel_sub_map
