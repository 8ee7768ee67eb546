// Drawing-layer handles for tests of code that takes and frees them: a 24-bit
// section to hand over, and checks that a bitmap or icon handle is still live.
// Header-only: a test using it links the drawing layer itself.
#pragma once

#include <gdi/gdi.h>

namespace zn_testing {

// A 24-bit, bottom-up DIB section; `bits` receives its pixels when given.
inline HBITMAP MakeRgbSection(int width, int height, void** bits = nullptr) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* unused = nullptr;
  return CreateDIBSection(0, &info, DIB_RGB_COLORS, bits ? bits : &unused, nullptr, 0);
}

inline bool BitmapAlive(HBITMAP bitmap) {
  BITMAP info{};
  return GetObject(bitmap, sizeof info, &info) != 0;
}

inline bool IconAlive(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return true;
}

}  // namespace zn_testing
