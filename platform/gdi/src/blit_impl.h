// Blits from a bitmap that no DC holds (the images of an icon) onto a DC.
#pragma once

#include "dc_impl.h"

namespace gdi {

// Stretches the source rectangle of `source` (device pixels) onto the
// logical rectangle of `dst`, whose lock the caller holds, through `rop`.
// With `mask_bits` a monochrome source's 1 bits set every bit of a
// destination pixel and its 0 bits none, whatever the surface's colours, as
// icon masks need; otherwise pixels convert as in BitBlt (a monochrome
// bitmap's 0 as the DC's text colour, 1 as its background colour).
void BlitBitmap(const Dc& dst, int x, int y, int width, int height, Bitmap& source, int src_x, int src_y, int src_width,
                int src_height, DWORD rop, bool mask_bits);

}  // namespace gdi
