// Window placements as the user profile stores them: eight decimal integers
// "showCmd,flags,minX,minY,left,top,right,bottom" (the maximized position is
// not stored and reads back as 0, 0), e.g. "1,0,-1,-1,100,50,772,530".
#pragma once

#include <user/window_state.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarkel_frame {

// The placement a stored text asks for, ready to apply: no window starts
// minimized (a stored SW_SHOWMINIMIZED becomes SW_SHOW). Empty when the text
// does not begin with eight numbers in that form (each with optional blanks
// and sign before its digits, as C's "%d" reads them, and within 32 bits);
// what follows them is ignored.
std::optional<WINDOWPLACEMENT> ParsePlacement(std::u16string_view text);

// The stored text of a placement.
std::u16string FormatPlacement(const WINDOWPLACEMENT& placement);

// The normal rectangle moved, and shrunk where it is larger, to lie inside
// the work area, so that a window stored on a screen that is gone or with an
// absurd size comes back visible. An empty or inverted rectangle gets no size.
RECT ClampToWorkArea(const RECT& normal, const RECT& work_area);

}  // namespace tarkel_frame
