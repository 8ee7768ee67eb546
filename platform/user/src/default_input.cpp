// What the default procedure does with input messages.
#include <user/cursor.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>

#include "default_handlers.h"
#include "window_impl.h"

namespace user {

// The client area is tested before the window rectangle that surrounds it, so a point in both is
// HTCLIENT. What is left of the window is HTBORDER, with no corners or edges told apart.
LRESULT DefaultNcHitTest(HWND window, WPARAM, LPARAM lparam) {
  // These macros keep the sign, so points left of or above the screen's origin stay negative.
  const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  base::MutexLock guard(tree_lock);
  auto found = LookUp(window);
  if (!found) return HTNOWHERE;
  const POINT origin = ClientOriginOnScreen(*found);
  // Only the size of the stored rectangle is used: origin 100, 50 and client 10, 20 to 210, 120
  // give 100, 50 to 300, 150.
  const RECT client{origin.x, origin.y, origin.x + found->client.right - found->client.left,
                    origin.y + found->client.bottom - found->client.top};
  const RECT rect = WindowRectOnScreen(*found);
  if (PtInRect(&client, p)) return HTCLIENT;
  return PtInRect(&rect, p) ? HTBORDER : HTNOWHERE;
}

// A child lets its parent choose first; then the client area shows the
// class's cursor, the sizing corner its arrows, the rest the arrow.
LRESULT DefaultSetCursor(HWND window, WPARAM wparam, LPARAM lparam) {
  const HWND parent = GetAncestor(window, GA_PARENT);
  if (parent && SendMessageW(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
  // The hit code is a signed 16-bit value; without the cast HTERROR, which is -2, would read as
  // 65534 and match nothing.
  const auto hit = static_cast<SHORT>(LOWORD(static_cast<uint64_t>(lparam)));
  if (hit == HTCLIENT) {
    const auto cursor = static_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR));
    if (!cursor) return FALSE;
    SetCursor(cursor);
    return TRUE;
  }
  if (hit == HTERROR || hit == HTNOWHERE) return FALSE;
  SetCursor(LoadCursorW(0, hit == HTBOTTOMRIGHT || hit == HTTOPLEFT ? IDC_SIZENWSE : IDC_ARROW));
  return FALSE;
}

LRESULT DefaultMouseActivate(HWND window, WPARAM wparam, LPARAM lparam) {
  // A nonzero answer from the parent decides; otherwise the window is activated.
  const HWND parent = GetAncestor(window, GA_PARENT);
  if (parent)
    if (LRESULT answer = SendMessageW(parent, WM_MOUSEACTIVATE, wparam, lparam)) return answer;
  return MA_ACTIVATE;
}

// The message climbs from parent to parent until a procedure stops passing it on; at a top-level
// window it ends with 0.
LRESULT DefaultMouseWheel(HWND window, WPARAM wparam, LPARAM lparam) {
  const HWND parent = GetAncestor(window, GA_PARENT);
  return parent ? SendMessageW(parent, WM_MOUSEWHEEL, wparam, lparam) : 0;
}

LRESULT DefaultCancelMode(HWND window, WPARAM, LPARAM) {
  // Capture held by another window is left alone.
  if (GetCapture() == window) ReleaseCapture();
  return 0;
}

LRESULT DefaultActivate(HWND window, WPARAM wparam, LPARAM) {
  // The high word is nonzero for a minimized window, which does not take the focus.
  if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) SetFocus(window);
  return 0;
}

}  // namespace user
