// The trackbar class: a position in a range, moved by keys, clicks and
// dragging the thumb.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>

#include "builtin_classes.h"
#include "control_support.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace user {
namespace {

// The channel's margin at each end and the thumb's width across it.
constexpr int kMargin = 8;
// Odd, so the thumb has a middle pixel with five on each side.
constexpr int kThumbWidth = 11;

// `pos` is kept between `min` and `max` by Clamped whenever it or the range changes. A range with
// `max` not above `min` is allowed and pins the position to `min`.
struct TrackbarState {
  LONG min = 0;
  LONG max = 100;
  LONG pos = 0;
  LONG line = 1;
  LONG page = 20;
  bool page_set = false;  // TBM_SETPAGESIZE chose the page; else a fifth of the range
  bool pressed = false;   // our own press holds the capture (a subclass may take the press)
  bool dragging = false;  // ... on the thumb, which follows the pointer
  bool keyed = false;     // a key moved the position; its release ends the move
};

bool IsVertical(HWND window) { return GetWindowLongW(window, GWL_STYLE) & TBS_VERT; }

// The channel's length in pixels and the client coordinate along it.
int ChannelLength(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  const int along = IsVertical(window) ? client.bottom : client.right;
  // At least 1, since PositionAt divides by it and a window can be narrower than its margins. A
  // window 200 pixels long has a channel of 184.
  return std::max(1, along - 2 * kMargin);
}

int ThumbCentre(HWND window, const TrackbarState& state) {
  // An empty or reversed range has no span to divide by; the thumb rests at the channel's start.
  if (state.max <= state.min) return kMargin;
  // In the default range of 0 to 100 with a channel of 184 pixels, position 50 lies at 8 + 50 *
  // 184 / 100 = 100.
  return kMargin + static_cast<int>((static_cast<int64_t>(state.pos) - state.min) * ChannelLength(window) /
                                    (static_cast<int64_t>(state.max) - state.min));
}

// Positions are worked out in 64 bits, so a range as wide as LONG allows
// neither overflows nor wraps before it is clamped.
int64_t PositionAt(HWND window, const TrackbarState& state, LPARAM point) {
  const int along = (IsVertical(window) ? GET_Y_LPARAM(point) : GET_X_LPARAM(point)) - kMargin;
  const int64_t span = static_cast<int64_t>(state.max) - state.min;
  const int length = ChannelLength(window);
  // Half the length is added to round to the nearest position: with range 0 to 100 and channel
  // 184, x = 101 gives (93 * 100 + 92) / 184 = 51. A point outside the channel gives a position
  // outside the range, which MoveTo clamps.
  return state.min + (static_cast<int64_t>(along) * span + length / 2) / length;
}

LONG Clamped(const TrackbarState& state, int64_t pos) {
  // std::clamp needs its lower bound not above the upper, so a reversed range is answered before
  // it is called.
  return state.max <= state.min ? state.min : static_cast<LONG>(std::clamp<int64_t>(pos, state.min, state.max));
}

void Notify(HWND window, WORD code, LONG pos = 0) {
  const HWND parent = GetParent(window);
  if (!parent) return;
  // Only these two codes carry the position, and only its low 16 bits: 70000 arrives as 4464. A
  // parent with a wider range has to ask with TBM_GETPOS.
  const WORD high = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<WORD>(pos) : 0;
  SendMessageW(parent, IsVertical(window) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), window);
}

// Stores the position before telling the parent, so a TBM_GETPOS from its handler reads the new
// one. The parent is told even when the position stayed, as when a key is pressed at the end of
// the range.
void MoveTo(HWND window, TrackbarState& state, int64_t pos, WORD code) {
  const LONG clamped = Clamped(state, pos);
  if (clamped != state.pos) {
    state.pos = clamped;
    InvalidateRect(window, nullptr, TRUE);
  }
  Notify(window, code, state.pos);
}

// A key's move: the code it reports and the position it goes to.
bool KeyMove(UINT key, const TrackbarState& state, WORD* code, int64_t* pos) {
  switch (key) {
    case VK_PRIOR: *code = TB_PAGEUP, *pos = int64_t{state.pos} - state.page; return true;
    case VK_NEXT: *code = TB_PAGEDOWN, *pos = int64_t{state.pos} + state.page; return true;
    case VK_LEFT:
    case VK_UP: *code = TB_LINEUP, *pos = int64_t{state.pos} - state.line; return true;
    case VK_RIGHT:
    case VK_DOWN: *code = TB_LINEDOWN, *pos = int64_t{state.pos} + state.line; return true;
    case VK_HOME: *code = TB_TOP, *pos = state.min; return true;
    case VK_END: *code = TB_BOTTOM, *pos = state.max; return true;
    default: return false;
  }
}

void PaintDefault(HWND window, const TrackbarState& state, HDC dc, const RECT& client) {
  FillRect(dc, &client, ControlBrush(window, WM_CTLCOLORSTATIC, dc));
  const bool vertical = IsVertical(window);
  const int middle = (vertical ? client.right : client.bottom) / 2;
  const int end = (vertical ? client.bottom : client.right) - kMargin;
  const RECT channel =
      vertical ? RECT{middle - 2, kMargin, middle + 2, end} : RECT{kMargin, middle - 2, end, middle + 2};
  const HBRUSH frame = CreateSolidBrush(kFrameColor);
  FrameRect(dc, &channel, frame);
  // OnButtonDown tests presses against the same centre, so the part that can be grabbed is the
  // part drawn.
  const int centre = ThumbCentre(window, state);
  const int half = kThumbWidth / 2;
  const int across = vertical ? client.right : client.bottom;
  // The right and bottom edges are not painted, hence the + 1: a centre of 100 covers 95 up to but
  // not including 106, which is 11 pixels.
  const RECT thumb = vertical ? RECT{2, centre - half, across - 2, centre + half + 1}
                              : RECT{centre - half, 2, centre + half + 1, across - 2};
  const HBRUSH face = CreateSolidBrush(IsWindowEnabled(window) ? kSelectedColor : kFrameColor);
  FillRect(dc, &thumb, face);
  DeleteObject(face);
  DeleteObject(frame);
}

// Asks the parent first (NM_CUSTOMDRAW, CDDS_PREPAINT); CDRF_SKIPDEFAULT
// leaves the drawing to it.
LRESULT OnPaint(HWND window, const TrackbarState& state) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  NMCUSTOMDRAW draw{};
  draw.hdr.hwndFrom = window;
  draw.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  draw.hdr.code = NM_CUSTOMDRAW;
  draw.dwDrawStage = CDDS_PREPAINT;
  draw.hdc = dc;
  GetClientRect(window, &draw.rc);
  const HWND parent = GetParent(window);
  // The parent may draw on the same device context while it handles the message. Without a parent
  // the default drawing is done.
  const LRESULT answer =
      parent ? SendMessageW(parent, WM_NOTIFY, draw.hdr.idFrom, reinterpret_cast<LPARAM>(&draw)) : CDRF_DODEFAULT;
  if (!(answer & CDRF_SKIPDEFAULT)) PaintDefault(window, state, dc, draw.rc);
  // Needed even when the parent did the drawing: BeginPaint must be paired with it.
  EndPaint(window, &paint);
  return 0;
}

LRESULT OnButtonDown(HWND window, TrackbarState& state, LPARAM point) {
  SetFocus(window);
  const int along = IsVertical(window) ? GET_Y_LPARAM(point) : GET_X_LPARAM(point);
  const int centre = ThumbCentre(window, state);
  // The capture brings the moves and the release here even when the pointer leaves the window.
  SetCapture(window);
  state.pressed = true;
  // Within five pixels either side of the centre the press grabs the thumb, and nothing moves
  // until the pointer does. Elsewhere the press moves one page towards the pointer.
  if (std::abs(along - centre) <= kThumbWidth / 2) {
    state.dragging = true;
    return 0;
  }
  if (along < centre)
    MoveTo(window, state, int64_t{state.pos} - state.page, TB_PAGEUP);
  else
    MoveTo(window, state, int64_t{state.pos} + state.page, TB_PAGEDOWN);
  return 0;
}

LRESULT OnButtonUp(HWND window, TrackbarState& state) {
  // A release whose press did not come through OnButtonDown, or whose capture was lost since,
  // reports nothing.
  if (!state.pressed) return 0;
  if (state.dragging) Notify(window, TB_THUMBPOSITION, state.pos);
  // Cleared before the capture is released, since ReleaseCapture sends WM_CAPTURECHANGED back into
  // Handle.
  state.pressed = state.dragging = false;
  // The parent's handler may have moved the capture elsewhere, and then it is not ours to release.
  if (GetCapture() == window) ReleaseCapture();
  Notify(window, TB_ENDTRACK);
  return 0;
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, TrackbarState& state) {
  switch (message) {
    case WM_CREATE:
      // The thumb of a skinned slider is a child window; painting never
      // covers it.
      SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | static_cast<LONG>(WS_CLIPCHILDREN));
      return 0;
    case TBM_GETPOS: return state.pos;
    case TBM_GETRANGEMIN: return state.min;
    case TBM_GETRANGEMAX: return state.max;
    case TBM_SETPOS:
      // Set by program, so the parent is not notified.
      state.pos = Clamped(state, static_cast<LONG>(lparam));
      if (wparam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case TBM_SETRANGE:
      // Both ends are packed as signed 16-bit halves: 0x0064FFF6 means -10 to 100. Wider ranges go
      // through TBM_SETRANGEMIN and TBM_SETRANGEMAX. All three leave the switch for the shared
      // steps at the end.
      state.min = static_cast<SHORT>(LOWORD(static_cast<uint64_t>(lparam)));
      state.max = static_cast<SHORT>(HIWORD(static_cast<uint64_t>(lparam)));
      break;
    case TBM_SETRANGEMIN: state.min = static_cast<LONG>(lparam); break;
    case TBM_SETRANGEMAX: state.max = static_cast<LONG>(lparam); break;
    // Returns the page size until now; from here on a new range no longer changes the page.
    case TBM_SETPAGESIZE: state.page_set = true; return std::exchange(state.page, static_cast<LONG>(lparam));
    case TBM_GETPAGESIZE: return state.page;
    case TBM_SETLINESIZE: return std::exchange(state.line, static_cast<LONG>(lparam));
    case TBM_GETLINESIZE: return state.line;
    case WM_KEYDOWN: {
      WORD code;
      int64_t pos;
      if (!KeyMove(static_cast<UINT>(wparam), state, &code, &pos)) return 0;
      state.keyed = true;
      MoveTo(window, state, pos, code);
      return 0;
    }
    case WM_KEYUP:
      // Only a key that moved the position ends a move; releasing Tab, for one, reports nothing.
      if (state.keyed) Notify(window, TB_ENDTRACK);
      state.keyed = false;
      return 0;
    case WM_LBUTTONDOWN: return OnButtonDown(window, state, lparam);
    case WM_MOUSEMOVE:
      // A page press holds the capture as well but does not drag, so its moves are ignored.
      if (state.dragging && GetCapture() == window)
        MoveTo(window, state, PositionAt(window, state, lparam), TB_THUMBTRACK);
      return 0;
    case WM_LBUTTONUP: return OnButtonUp(window, state);
    case WM_CAPTURECHANGED:
      // Losing the capture to another window drops the drag where it stands, without TB_ENDTRACK.
      if (static_cast<HWND>(lparam) != window) state.pressed = state.dragging = false;
      return 0;
    // Keeps a dialog from using the arrow keys to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: return OnPaint(window, state);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
  // A new range keeps the position inside it; wParam asks for a redraw.
  state.pos = Clamped(state, state.pos);
  // A fifth of the range but at least 1: 0 to 100 gives 20, while 0 to 3 would give 0 and page
  // keys that do not move.
  if (!state.page_set) state.page = static_cast<LONG>(std::max<int64_t>(1, (int64_t{state.max} - state.min) / 5));
  if (wparam) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

}  // namespace

LRESULT TrackbarProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KeepState<TrackbarState>(window, message);
  TrackbarState* state = StateOf<TrackbarState>(window);
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  return Handle(window, message, wparam, lparam, *state);
}

}  // namespace user
