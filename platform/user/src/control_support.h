// What the built-in control classes share: per-window state kept behind the
// first window value, painting at once, the face colours and the font a
// control draws with.
#pragma once

#include <gdi/types.h>
#include <user/message.h>
#include <user/message_ids.h>
#include <user/window.h>

#include <optional>

namespace user {

// The colours of control faces, frames and text.
inline constexpr COLORREF kFaceColor = RGB(240, 240, 240);
inline constexpr COLORREF kFrameColor = RGB(112, 112, 112);
inline constexpr COLORREF kTextColor = RGB(0, 0, 0);
inline constexpr COLORREF kDisabledTextColor = RGB(160, 160, 160);
inline constexpr COLORREF kSelectedColor = RGB(0, 120, 215);

// A state object of type State behind window value 0: made at WM_NCCREATE,
// deleted at WM_NCDESTROY, null before and after.
template <class State>
State* StateOf(HWND window) {
  return reinterpret_cast<State*>(GetWindowLongPtrW(window, 0));
}

// Makes the state at WM_NCCREATE and deletes it at WM_NCDESTROY.
template <class State>
void KeepState(HWND window, UINT message) {
  if (message == WM_NCCREATE) SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(new State{}));
  if (message == WM_NCDESTROY) delete reinterpret_cast<State*>(SetWindowLongPtrW(window, 0, 0));
}

// Invalidates the whole client area and paints it before returning.
void RepaintNow(HWND window);

// WM_SETFONT and WM_GETFONT of a control that keeps its font in `font`
// (WM_SETFONT repaints at once when it asks to); nullopt for any other
// message.
std::optional<LRESULT> HandleFontMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, HFONT& font);

// The DC's font for a control that was given `font` with WM_SETFONT (0: the
// system font); the font selected before.
HGDIOBJ SelectControlFont(HDC dc, HFONT font);

// Asks the parent for the brush to paint the control with (a WM_CTLCOLOR*
// message, which may also set the DC's colours and background mode); the
// face brush when the parent answers none.
HBRUSH ControlBrush(HWND window, UINT ctlcolor_message, HDC dc);

// Fills `rect` with `fill` and draws a one-pixel `frame` around it, as popup
// windows (menus, tooltips) draw their background.
void FillFramed(HDC dc, const RECT& rect, COLORREF fill, COLORREF frame);

}  // namespace user
