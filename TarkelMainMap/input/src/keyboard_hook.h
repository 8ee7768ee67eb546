// The arrow keys reach the main map through a keyboard hook of its thread,
// whichever of the window's controls has the focus: a press (auto-repeat
// included) of an arrow key while the main map is the active window is sent
// to it as WM_MAP_ARROWKEY before the key goes on. The hook never drops a
// key. One main map per process, so the hook and its window are kept here.
#pragma once

#include <user/message.h>

namespace main_map_input {

// Hooks the calling thread's keyboard for `window`; false when the hook
// cannot be set or one is set already.
bool HookArrowKeys(HWND window);
// Removes the hook; nothing when none is set.
void UnhookArrowKeys();

}  // namespace main_map_input
