// Painting. A window collects the invalid part of its client area (its update
// region); WM_PAINT is made for it when its thread's queue has nothing else
// but timers, and stays until the region is validated (BeginPaint does).
// Windows draw on their top-level window's surface: BeginPaint's DC is
// clipped to the update region, GetDC's to the visible client area, both
// also to the window's region and its ancestors' client areas, and without
// the children of a WS_CLIPCHILDREN window. Invalidating a window without
// WS_CLIPCHILDREN invalidates its children under the same area too. Hidden
// windows collect nothing; showing a window invalidates all of it.
#pragma once

#include <user/message.h>

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still has to be erased
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// A null rectangle means the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// Whether anything is invalid; the bounds of it go to `rect` when not null.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT at once to the window and then its children that have
// something invalid.
BOOL UpdateWindow(HWND window);

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// Drawing outside WM_PAINT, straight onto the surface. GetDC(0) gives a DC
// of the screen's format on nothing.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
