/*
 * Makes a small pop-up cut to the outline of the marker icon. The first creation registers the
 * window class; CreateWindowExW then sends WM_CREATE before it returns, so the region is set by
 * the time the caller has the handle. Painting draws the same icon into that region.
 */
#include "origin_window.h"

#include <main_map_input/pictures.h>

#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/icon.h>
#include <gdi/scoped.h>
#include <skin_window/skin_picture.h>
#include <user/cursor.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/window.h>

namespace main_map_input {
namespace {

// The window's shape: the black pixels of the icon's mask.
void ShapeToIcon(HWND window) {
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  const gdi::ScopedObject mask(CreateBitmap(kPictureSize, kPictureSize, 1, 32, nullptr));
  {
    // The block ends the selection, so the bitmap is out of the DC before BitmapToRegion reads it.
    const gdi::ScopedSelection selected(dc.get(), mask.get());
    DrawIconEx(dc.get(), 0, 0, OriginMarkerIcon(), kPictureSize, kPictureSize, 0, 0, DI_MASK);
  }
  HRGN region = 0;
  // Once SetWindowRgn succeeds the system owns the region, so it must not be deleted here. Without
  // a region the window stays a full square.
  if (SUCCEEDED(skin_window::BitmapToRegion(mask.get(), &region)) && region) SetWindowRgn(window, region, FALSE);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, so nothing is
  // stretched.
  if (const HDC dc = BeginPaint(window, &paint)) DrawIconEx(dc, 0, 0, OriginMarkerIcon(), 0, 0, 0, 0, DI_NORMAL);
  EndPaint(window, &paint);
}

LRESULT OriginProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: ShapeToIcon(window); return 0;
    case WM_PAINT: Paint(window); return 0;
    case WM_ERASEBKGND: return 1;  // the icon covers the whole shape
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterOriginClass() {
  WNDCLASSEXW origin_class{};
  origin_class.cbSize = sizeof origin_class;
  origin_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  origin_class.lpfnWndProc = OriginProc;
  origin_class.hCursor = LoadCursorW(0, IDC_ARROW);
  origin_class.lpszClassName = kOriginClassName;
  return RegisterClassExW(&origin_class) != 0;
}

}  // namespace

HWND CreateOriginMarker(HWND owner, POINT centre) {
  // A class name can be registered once per process, so the result is remembered, failure
  // included.
  static const bool registered = RegisterOriginClass();
  if (!registered) return 0;
  constexpr int kHalf = kPictureSize / 2;
  // With a half of 16, a centre of (300, 250) puts the top left corner at (284, 234).
  return CreateWindowExW(WS_EX_TOPMOST, kOriginClassName, kOriginTitle, WS_POPUP | WS_VISIBLE, centre.x - kHalf,
                         centre.y - kHalf, kPictureSize, kPictureSize, owner, 0, 0, nullptr);
}

}  // namespace main_map_input
