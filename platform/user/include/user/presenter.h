// The seam between the window manager and what shows top-level windows on a
// display. Without a presenter the window manager runs headless: windows
// draw on their surfaces, which tests read, and tests inject input.
//
// Calls come on the window's thread, never with the window manager's lock
// held; a presenter may call the window manager back. The thread that
// installs the presenter runs the window system's events: whenever it looks
// at its queue, and while it waits for messages (with or without kernel
// handles).
#pragma once

#include <user/message.h>

#include <memory>

namespace user {

// Ends a wait in the presenter's RunEvents, or the next one to begin; any
// thread calls it. The window manager holds it apart from the presenter, so
// a wake under way while the presenter goes touches only this object, which
// must stay safe to call after its presenter is gone.
class PresenterWake {
 public:
  virtual ~PresenterWake() = default;
  virtual void WakeUp() = 0;
};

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
  // WM_SETICON gave a top-level window these icons (0: none); a presenter
  // without window icons leaves them.
  virtual void WindowIconChanged(HWND, HICON /*small_icon*/, HICON /*big_icon*/) {}
  // The capture went to `window` (0: released); the pointer's events are
  // to come to it wherever the pointer is.
  virtual void CaptureChanged(HWND window) = 0;
  // Asks the window system to move (edge 0) or size (a WMSZ_ edge) the
  // window while the pressed button is held; false when it cannot, and the
  // window manager then follows the pointer itself.
  virtual bool StartMoveOrSize(HWND window, int edge) = 0;
  // The presenter's thread: runs the window system's pending events, then
  // waits for more up to `milliseconds` (0: no wait, INFINITE: no limit)
  // or until its wake is called.
  virtual void RunEvents(DWORD milliseconds) = 0;
  // What wakes RunEvents; SetPresenter takes it once.
  virtual std::shared_ptr<PresenterWake> Wake() = 0;
};

// Installs the presenter (nullptr: headless) on the calling thread, which is
// to run its events. Set it before creating windows. Once it returns, no
// other thread starts a call on the presenter's wake (calls already under
// way may still finish), so the presenter may go.
void SetPresenter(Presenter* presenter);

// The surface a top-level window and its children draw on: a 32-bit DIB
// section
// as wide and high as the window; 0 before it was first drawn.
HBITMAP GetWindowSurface(HWND window);

}  // namespace user
