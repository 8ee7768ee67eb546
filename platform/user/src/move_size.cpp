// System commands and the interactive move and size a press on the caption
// or a sizing edge starts.
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include "default_handlers.h"
#include "notify.h"
#include "window_state_impl.h"

#include <algorithm>

namespace user {
namespace {

// A corner counts as two edges, so WMSZ_TOPLEFT makes Dragged adjust both the left and the top
// side.
bool LeftEdge(WPARAM edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool RightEdge(WPARAM edge) { return edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT; }
bool TopEdge(WPARAM edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }
bool BottomEdge(WPARAM edge) { return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT; }

// The window rectangle dragged by (dx, dy) from `start`, moving it (edge 0)
// or the given edges within the tracking limits.
RECT Dragged(RECT r, WPARAM edge, int dx, int dy, const MINMAXINFO& limits) {
  // The WMSZ values start at 1, which leaves 0 free to mean a move.
  if (!edge) {
    OffsetRect(&r, dx, dy);
    return r;
  }
  // std::clamp needs low <= high, so the upper limit is raised when they cross and the minimum
  // wins.
  auto clamp = [](int size, int low, int high) { return std::clamp(size, low, std::max(low, high)); };
  // The opposite edge stays put. With left 100, right 300, dx 150 and a minimum width of 120, the
  // width of 50 becomes 120 and left ends at 180.
  if (LeftEdge(edge)) r.left = r.right - clamp(r.right - r.left - dx, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  if (RightEdge(edge))
    r.right = r.left + clamp(r.right - r.left + dx, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  if (TopEdge(edge)) r.top = r.bottom - clamp(r.bottom - r.top - dy, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  if (BottomEdge(edge))
    r.bottom = r.top + clamp(r.bottom - r.top + dy, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  return r;
}

// Follows the pointer with the capture until the button is released.
void TrackMoveOrSize(HWND window, WPARAM edge, POINT start) {
  const MINMAXINFO limits = MinMaxInfo(window);
  RECT origin;
  GetWindowRect(window, &origin);
  // SetWindowPos places a child in its parent's coordinates, while GetWindowRect answers in screen
  // ones.
  if (HWND parent = GetAncestor(window, GA_PARENT)) MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&origin), 2);
  SetCapture(window);
  SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
  MSG m;
  // The capture also serves as the loop's condition: a handler that releases it or gives it to
  // another window ends the drag.
  while (GetCapture() == window) {
    if (!NextModalMessage(&m)) break;
    // Input queued before the loop began came as non-client messages.
    if (m.hwnd == window && (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)) break;
    // Everything else is dispatched as usual, so painting and timers go on during the drag.
    if (m.hwnd != window || (m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
      continue;
    }
    // Each step starts from the original rectangle and press point, so movement beyond a limit
    // does not add up and the edge meets the pointer again on the way back.
    RECT r = Dragged(origin, edge, m.pt.x - start.x, m.pt.y - start.y, limits);
    // The handler gets a pointer to the rectangle and may change it before it is applied.
    SendMessageW(window, edge ? WM_SIZING : WM_MOVING, edge, reinterpret_cast<LPARAM>(&r));
    SetWindowPos(window, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (edge ? 0 : SWP_NOSIZE));
  }
  // The capture may already belong to another window, which must keep it.
  if (GetCapture() == window) ReleaseCapture();
  SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

LRESULT DefaultNcButtonDown(HWND window, WPARAM hit, LPARAM lparam) {
  const auto h = static_cast<LRESULT>(hit);
  if (h == HTCAPTION) return SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
  // The hit codes from HTLEFT to HTBOTTOMRIGHT run in the same order as the WMSZ edges:
  // HTBOTTOMRIGHT (17) gives 17 - 10 + 1 = 8, WMSZ_BOTTOMRIGHT.
  if (h >= HTLEFT && h <= HTBOTTOMRIGHT)
    return SendMessageW(window, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(h - HTLEFT) + WMSZ_LEFT, lparam);
  return 0;
}

LRESULT DefaultNcButtonDoubleClick(HWND window, WPARAM hit, LPARAM lparam) {
  if (static_cast<LRESULT>(hit) != HTCAPTION || !(GetWindowLongW(window, GWL_STYLE) & WS_MAXIMIZEBOX)) return 0;
  return SendMessageW(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, lparam);
}

LRESULT DefaultSysCommand(HWND window, WPARAM command, LPARAM lparam) {
  // The low four bits carry the edge or hit code, so they are masked off to find the command.
  switch (command & 0xFFF0) {
    case SC_CLOSE: return SendMessageW(window, WM_CLOSE, 0, 0);
    case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
    case SC_MOVE:
    case SC_SIZE: {
      // For SC_MOVE the low bits hold HTCAPTION, not an edge, so they are ignored.
      const WPARAM edge = (command & 0xFFF0) == SC_SIZE ? command & 0xF : 0;
      // When the presenter takes over the drag, the loop here must not run as well.
      if (AskStartMoveOrSize(window, static_cast<int>(edge))) return 0;
      TrackMoveOrSize(window, edge, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    }
    default: return 0;
  }
}

}  // namespace user
