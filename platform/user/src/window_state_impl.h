// The show-state facts moving and sizing need.
#pragma once

#include <user/window_state.h>

namespace user {

void GetWorkArea(RECT* area);
// The window's answer to WM_GETMINMAXINFO, asked with the work area's
// defaults.
MINMAXINFO MinMaxInfo(HWND window);

}  // namespace user
