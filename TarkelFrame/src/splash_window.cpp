/*
 * Puts up a popup with a bitmap and lets user input or the caller destroy it. The window owns its
 * picture: the handle sits in the window's user data, from where painting reads it and the last
 * message deletes it.
 */
#include "splash_window.h"

#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/scoped.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/window.h>
#include <user/window_state.h>

#include <atomic>

namespace tarkel_frame {
namespace {

constexpr char16_t kClassName[] = u"TarkelFrameSplash";

// Mouse presses on the window's frame close it as presses inside do.
constexpr UINT kNcRightButtonDown = 0x00A4;
constexpr UINT kNcMiddleButtonDown = 0x00A7;

bool ClosesSplash(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case kNcRightButtonDown:
    case kNcMiddleButtonDown: return true;
    default: return false;
  }
}

HBITMAP PictureOf(HWND window) { return static_cast<HBITMAP>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void Paint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  const HBITMAP picture = PictureOf(window);
  BITMAP size{};
  if (dc && picture && GetObject(picture, sizeof size, &size)) {
    gdi::ScopedDC memory(CreateCompatibleDC(dc));
    // Declared after the memory DC and so undone before it: the picture is deselected before the
    // DC is deleted.
    gdi::ScopedSelection selected(memory.get(), picture);
    BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, memory.get(), 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
}

LRESULT SplashProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ClosesSplash(message)) {
    DestroyWindow(window);
    return 0;
  }
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    // The last message a window gets, so no painting can need the picture any more.
    case WM_NCDESTROY: DeleteObject(PictureOf(window)); break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool RegisterSplashClass() {
  WNDCLASSEXW splash_class{};
  splash_class.cbSize = sizeof splash_class;
  splash_class.lpfnWndProc = SplashProc;
  splash_class.lpszClassName = kClassName;
  return RegisterClassExW(&splash_class) != 0;
}

}  // namespace

HWND ShowSplash(HINSTANCE resources) {
  static std::atomic<bool> shown{false};
  // The flag is set before anything can fail, so a picture that did not load is not tried again.
  if (shown.exchange(true)) return 0;
  static const bool registered = RegisterSplashClass();
  gdi::ScopedObject picture(LoadBitmap(resources, MAKEINTRESOURCE(kSplashBitmap)));
  BITMAP size{};
  if (!registered || !picture || !GetObject(picture.get(), sizeof size, &size)) return 0;
  // A picture 400 wide on a screen 1920 wide starts at 760.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - size.bmWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - size.bmHeight) / 2;
  // Created hidden, so that the picture is in place before it first paints.
  const HWND splash =
      CreateWindowExW(0, kClassName, u"", WS_POPUP, x, y, size.bmWidth, size.bmHeight, 0, 0, 0, nullptr);
  if (!splash) return 0;
  // From here the window owns the picture; on the earlier returns the scoped object still deletes
  // it.
  SetWindowLongPtrW(splash, GWLP_USERDATA, static_cast<LONG_PTR>(picture.release()));
  ShowWindow(splash, SW_SHOWNORMAL);
  // Sends the paint message straight to the window procedure, without a message loop.
  UpdateWindow(splash);
  return splash;
}

void CloseSplash(HWND splash) {
  if (splash && IsWindow(splash)) DestroyWindow(splash);
}

}  // namespace tarkel_frame
