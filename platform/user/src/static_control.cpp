// The STATIC class: text and bitmaps.
#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>

#include "builtin_classes.h"
#include "control_support.h"

#include <string>

namespace user {
namespace {

struct StaticState {
  HBITMAP image = 0;  // SS_BITMAP's picture; not ours to delete
  HFONT font = 0;
};

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

void PaintText(HWND window, const StaticState& state, HDC dc, const RECT& client) {
  const DWORD style = StyleOf(window);
  // One character more than the length, for the terminator; the second resize cuts the string to
  // what was really read. A four-letter text reads into five characters and ends up with four.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  UINT format = DT_WORDBREAK | (style & SS_NOPREFIX ? DT_NOPREFIX : 0);
  // The type is a number within the mask, not a set of flags, so it is compared as a whole.
  if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
  if ((style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
  const HGDIOBJ old_font = SelectControlFont(dc, state.font);
  if (!IsWindowEnabled(window)) SetTextColor(dc, kDisabledTextColor);
  RECT area = client;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
  SelectObject(dc, old_font);
}

void PaintBitmap(const StaticState& state, HDC dc) {
  BITMAP info{};
  // Without a picture, or when its size can't be read, only the background filled by OnPaint
  // shows.
  if (!state.image || !GetObject(state.image, sizeof info, &info)) return;
  const HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, state.image);
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC before that is deleted, since it isn't owned here and can
  // be selected into only one DC at a time.
  SelectObject(source, old);
  DeleteDC(source);
}

LRESULT OnPaint(HWND window, const StaticState& state) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  // The default colours are set before ControlBrush is handed the DC, so any colours chosen there
  // hold for the text. PaintText still replaces the text colour when the window is disabled.
  SetTextColor(dc, kTextColor);
  SetBkColor(dc, kFaceColor);
  FillRect(dc, &client, ControlBrush(window, WM_CTLCOLORSTATIC, dc));
  if ((StyleOf(window) & SS_TYPEMASK) == SS_BITMAP)
    PaintBitmap(state, dc);
  else
    PaintText(window, state, dc, client);
  EndPaint(window, &paint);
  return 0;
}

// Takes a new bitmap (not owned) and sizes the window to it; the old one.
LRESULT SetImage(HWND window, StaticState& state, WPARAM kind, LPARAM image) {
  if (kind != IMAGE_BITMAP) return 0;
  const HBITMAP old = state.image;
  state.image = static_cast<HBITMAP>(image);
  BITMAP info{};
  // Only the size changes: the flags keep position, order and activation. Clearing the image
  // leaves the window as large as it was.
  if (state.image && GetObject(state.image, sizeof info, &info))
    SetWindowPos(window, 0, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window, nullptr, TRUE);
  return old;
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, StaticState& state) {
  // Font messages are answered first and never reach the switch below.
  if (const auto answer = HandleFontMessage(window, message, wparam, lparam, state.font)) return *answer;
  switch (message) {
    case WM_NCHITTEST:
      // Without SS_NOTIFY the control is transparent to the mouse, so clicks go to what lies
      // beneath it in the same thread.
      return StyleOf(window) & SS_NOTIFY ? DefWindowProcW(window, message, wparam, lparam) : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      // Checked again here, as the message can also be sent directly without any hit test.
      if (StyleOf(window) & SS_NOTIFY)
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), STN_CLICKED),
                     static_cast<LPARAM>(window));
      return 0;
    case STM_SETIMAGE: return SetImage(window, state, wparam, lparam);
    case STM_GETIMAGE: return wparam == IMAGE_BITMAP ? state.image : 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: {
      // The default procedure stores the new text first, so the repaint reads the new one.
      const LRESULT answer = DefWindowProcW(window, message, wparam, lparam);
      InvalidateRect(window, nullptr, TRUE);
      return answer;
    }
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    // Reports the background as erased because OnPaint fills the whole client area itself; erasing
    // here too would only flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: return OnPaint(window, state);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

// KeepState has to run before StateOf, as it looks after the state that StateOf fetches. Messages
// that come while there is no state get default handling.
LRESULT StaticProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  KeepState<StaticState>(window, message);
  StaticState* state = StateOf<StaticState>(window);
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  return Handle(window, message, wparam, lparam, *state);
}

}  // namespace user
