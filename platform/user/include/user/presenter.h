// The seam between the window manager and what shows top-level windows on a
// display. Without a presenter the window manager runs headless: windows
// draw on their surfaces, which tests read, and tests inject input.
//
// Calls come on the window's thread, never with the window manager's lock
// held; a presenter may call the window manager back.
#pragma once

#include <user/message.h>

namespace user {

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void WindowShown(HWND window, bool shown) = 0;
  // The window rectangle in screen coordinates.
  virtual void WindowMoved(HWND window, const RECT& rect) = 0;
  // SetWindowRgn changed the window's shape.
  virtual void WindowShapeChanged(HWND window) = 0;
  // The window's surface changed inside `area` (window coordinates).
  virtual void SurfaceUpdated(HWND window, const RECT& area) = 0;
  virtual void WindowDestroyed(HWND window) = 0;
  virtual void CursorChanged(HCURSOR cursor) = 0;
};

// Installs the presenter (nullptr: headless). Set it before creating windows.
void SetPresenter(Presenter* presenter);

// The surface a top-level window and its children draw on: a 32-bit DIB
// section
// as wide and high as the window; 0 before it was first drawn.
HBITMAP GetWindowSurface(HWND window);

}  // namespace user
