// Finding the overlay object under a clicked map position. Labels come before
// icons and icons before shapes (icon labels first), and within each the
// topmost object first; the first hit wins. A label is hit inside the box of
// its last drawing on the screen, an icon inside its drawn rectangle, a shape
// on its line (within half its width) or, for circles and polygons, inside.
#pragma once

#include "object_store.h"
#include "position_mapper.h"

namespace net_glyph {

// The handle of the object hit at `position` on a map at `real_scale`
// (greater than 0), or 0.
OverlayHandle HitTestOverlay(PositionMapper& mapper, const Position& position, int32_t real_scale,
                             int32_t reference_scale, ShapeStore& shapes, IconStore& icons);

}  // namespace net_glyph
