// What the default procedure does for painting and window positions.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>

#include "default_handlers.h"
#include "window_impl.h"

namespace user {

// Draws nothing, but the pair marks the invalid part as valid; without it WM_PAINT would keep
// coming back.
LRESULT DefaultPaint(HWND window, WPARAM, LPARAM) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  return 0;
}

// Fills the invalid part with the class's background brush, if it has one.
LRESULT DefaultEraseBackground(HWND window, WPARAM wparam, LPARAM) {
  const auto brush = static_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
  if (!brush) return FALSE;
  const auto dc = static_cast<HDC>(wparam);
  RECT box;
  GetClipBox(dc, &box);
  return FillRect(dc, &box, brush) ? TRUE : FALSE;
}

// A procedure that keeps WM_WINDOWPOSCHANGED to itself does not get the WM_MOVE and WM_SIZE sent
// from here.
LRESULT DefaultWindowPosChanged(HWND window, WPARAM, LPARAM lparam) {
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
  RECT client;
  POINT origin;
  DWORD style;
  {
    // The values are copied so that the messages go out with the lock released, since handlers
    // they reach may take tree_lock themselves.
    base::MutexLock guard(tree_lock);
    auto found = LookUp(window);
    if (!found) return 0;
    client = found->client;
    origin = POINT{client.left, client.top};
    style = found->style;
  }
  if (!(pos->flags & SWP_NOMOVE))
    SendMessageW(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  // A changed frame can alter the client area while the window keeps its size, so it brings
  // WM_SIZE even with SWP_NOSIZE.
  if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) {
    // Minimized wins when both style bits are set.
    const WPARAM kind = style & WS_MINIMIZE ? SIZE_MINIMIZED : style & WS_MAXIMIZE ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessageW(
        window, WM_SIZE, kind,
        MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
  }
  return 0;
}

}  // namespace user
