// Invalidation and window DCs, for the rest of the window manager.
#pragma once

#include <user/message.h>

#include "window_impl.h"

#include <functional>

namespace user {

class ThreadQueue;

// Invalidates the whole window and all its descendants, with erasing.
void InvalidateTree(HWND window);
// A window without WS_CLIPCHILDREN paints over its children: those under
// `area` (the window's client coordinates), painted already or not, are
// painted again after it.
void RepaintChildrenUnder(HWND window, HRGN area, bool erase);
// Invalidates the parent of a child window over where it was (`old_rect`,
// parent client coordinates, when it was shown) and where it is now.
void InvalidateInParent(HWND window, const RECT& old_rect, bool was_shown);
// The first window of the thread, parents first, that needs WM_PAINT and
// that `accept` takes.
HWND WindowToPaint(DWORD thread, const std::function<bool(HWND)>& accept);
// Frees what painting keeps for a window being destroyed.
void DropPaintState(Window& window) REQUIRES(tree_lock);

}  // namespace user
