// How the control draws itself when a container draws it (it has no look of
// its own, since it draws only over a map): a teal rectangle framed in red
// with a red cross through its centre, broken around the centre by a
// fifteenth of the height (vertical line) and of the width (horizontal line).
#pragma once

#include <gdi/types.h>

namespace net_glyph {

// Draws into `dc` inside `bounds`; the DC's pen and brush are kept.
void DrawPlaceholder(HDC dc, const RECT& bounds);

}  // namespace net_glyph
