// What a DC's pen and brush put into its surface, and where it may draw.
#pragma once

#include "dc_impl.h"
#include "paint.h"
#include "raster.h"

namespace gdi {

Target TargetOf(const Dc& dc);
// The brush as a Paint with the given binary raster operation; a hatch's gaps
// take the background colour unless the background mode is TRANSPARENT.
Paint BrushPaint(const Dc& dc, const Brush& brush, int rop2);
// The pen as a Paint; a cosmetic dashed pen's gaps take the background colour
// unless the background mode is TRANSPARENT.
Paint PenPaint(const Dc& dc);
DevicePoint ToDevice(const Dc& dc, const POINT& p);

}  // namespace gdi
