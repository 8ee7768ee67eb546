// The seam between the window manager and what shows top-level windows on a
// display. Without a presenter the window manager runs headless: windows
// draw on their surfaces, which tests read, and tests inject input.
//
// Calls come on the window's thread, never with the window manager's lock
// held; a presenter may call the window manager back. The thread that
// installs the presenter runs the window system's events: whenever it looks
// at its queue, and while it waits for messages (without kernel handles).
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
  virtual void WindowStateChanged(HWND window, bool minimized, bool maximized) = 0;
  // The window manager made `window` the active window.
  virtual void WindowActivated(HWND window) = 0;
  // The capture went to `window` (0: released); the pointer's events are
  // to come to it wherever the pointer is.
  virtual void CaptureChanged(HWND window) = 0;
  // Asks the window system to move (edge 0) or size (a WMSZ_ edge) the
  // window while the pressed button is held; false when it cannot, and the
  // window manager then follows the pointer itself.
  virtual bool StartMoveOrSize(HWND window, int edge) = 0;
  // The presenter's thread: runs the window system's pending events, then
  // waits for more up to `milliseconds` (0: no wait, INFINITE: no limit)
  // or until WakeUp.
  virtual void RunEvents(DWORD milliseconds) = 0;
  // Any thread: ends a wait in RunEvents, or the next one to begin.
  virtual void WakeUp() = 0;
};

// Installs the presenter (nullptr: headless) on the calling thread, which is
// to run its events. Set it before creating windows.
void SetPresenter(Presenter* presenter);

// The surface a top-level window and its children draw on: a 32-bit DIB
// section
// as wide and high as the window; 0 before it was first drawn.
HBITMAP GetWindowSurface(HWND window);

}  // namespace user
