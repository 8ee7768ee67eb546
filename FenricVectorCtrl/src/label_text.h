// Layout of a label's text, shared by the renderers of every map style:
// vertical columns, one character at each point of a line, and one- or
// two-line horizontal text, with the leader line and box of callout labels.
#pragma once

#include <cstdint>

#include <gdi/types.h>

#include "unit_display_list.h"

namespace fenric_vector {

// Draws the text of `record` (its code page 932 `text` and `points`) on `dc`
// in the font and text colour selected there. `h` is the character height
// in pixels of the device drawn on; `leader_width` the width of the leader pen.
void DrawLabelText(HDC dc, const LabelTextRecord& record, const char* text, const POINT* points, int h,
                   int leader_width);

}  // namespace fenric_vector
