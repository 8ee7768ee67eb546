// Where windows are: rectangles, coordinate mapping, moving and sizing.
//
// A child's window rectangle is kept in its parent's client coordinates and
// a top-level window's on the screen. The client area is what WM_NCCALCSIZE
// leaves of the window rectangle (the default procedure leaves all of it):
// at creation wParam is FALSE and lParam a RECT; when the size or the frame
// changes wParam is TRUE and lParam an NCCALCSIZE_PARAMS whose first
// rectangle becomes the client area (the valid-area rectangles are taken,
// whatever the answer: windows are drawn again after any change).
// SetWindowPos sends WM_WINDOWPOSCHANGING (which may change the request),
// WM_NCCALCSIZE when the size changes, then WM_WINDOWPOSCHANGED, on which
// the default procedure sends WM_MOVE and WM_SIZE.
#pragma once

#include <user/message.h>

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

inline const HWND HWND_TOP = 0;
inline const HWND HWND_BOTTOM = 1;
inline const HWND HWND_TOPMOST = static_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = static_cast<HWND>(-2);

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] comes in as the new window
// rectangle and goes out as the new client area; rgrc[1] and rgrc[2] come
// in as the old window and client rectangles.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

// WM_NCCALCSIZE answers.
inline constexpr LRESULT WVR_ALIGNTOP = 0x0010;
inline constexpr LRESULT WVR_ALIGNLEFT = 0x0020;
inline constexpr LRESULT WVR_ALIGNBOTTOM = 0x0040;
inline constexpr LRESULT WVR_ALIGNRIGHT = 0x0080;
inline constexpr LRESULT WVR_HREDRAW = 0x0100;
inline constexpr LRESULT WVR_VREDRAW = 0x0200;
inline constexpr LRESULT WVR_REDRAW = WVR_HREDRAW | WVR_VREDRAW;
inline constexpr LRESULT WVR_VALIDRECTS = 0x0400;

BOOL GetWindowRect(HWND window, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND window, RECT* rect);  // (0, 0) to the client size
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// Maps from one window's client coordinates to another's (0: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL IsWindowVisible(HWND window);

// Rectangle helpers.
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rect, int dx, int dy);
