// Window regions: the shape hit testing, drawing and the presenter honour.
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <user/input.h>
#include <user/paint.h>

#include "notify.h"
#include "window_impl.h"

int SetWindowRgn(HWND handle, HRGN region, BOOL redraw) {
  HRGN old;
  bool top_level;
  {
    base::MutexLock guard(user::tree_lock);
    auto window = user::LookUp(handle);
    if (!window) return 0;
    // The window takes over `region`, so the caller must not use or delete it afterwards; null
    // removes the shape. The former region is freed below.
    old = std::exchange(window->shape, region);
    top_level = !window->parent;
  }
  if (old) DeleteObject(old);
  if (top_level) user::NotifyShapeChanged(handle);
  // Runs after the lock's scope, because InvalidateRect takes the tree lock again.
  if (redraw) InvalidateRect(handle, nullptr, TRUE);
  return 1;
}

int GetWindowRgn(HWND handle, HRGN region) {
  base::MutexLock guard(user::tree_lock);
  auto window = user::LookUp(handle);
  if (!window || !window->shape) return ERROR;
  // Copies into the caller's region, which must already exist; the window keeps its own.
  return CombineRgn(region, window->shape, 0, RGN_COPY);
}
