// The dashes of a patterned polyline: seven steps of pen, seven steps of gap
// (or another number of steps for each), counted along each segment by a Bresenham walk and carried from one segment
// to the next. A dash still open at the end of the line is not drawn.
#pragma once

#include <cstddef>
#include <functional>

#include <gdi/types.h>

namespace fenric_vector {

// Calls `dash(from, to)` for every dash that may touch `area` (logical
// coordinates, already grown by the pen's reach). Dashes beyond one edge of
// it are left out without stepping through them, so a segment far outside
// costs the same as a short one while the dashes after it keep their phase.
void WalkDashes(const POINT* points, size_t count, const RECT& area, const std::function<void(POINT, POINT)>& dash,
                int steps_per_dash = 7);

}  // namespace fenric_vector
