// Drawing an icon at another size on a device that may not stretch it well
// (a printer page): every opaque pixel of the icon becomes a filled block of
// the target rectangle, one pixel larger to the right and below so that
// neighbouring blocks leave no gap. Pixels its mask leaves transparent are
// not drawn. A handle that is not an icon draws nothing.
#pragma once

#include <gdi/types.h>

namespace net_glyph {

void DrawIconBlocks(HDC dc, HICON icon, const RECT& target);

}  // namespace net_glyph
