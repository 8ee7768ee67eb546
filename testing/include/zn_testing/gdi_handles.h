// Drawing-layer handles for tests of code that takes and frees them: a 24-bit
// section to hand over, and checks that a bitmap or icon handle is still live.
// Header-only: a test using it links the drawing layer itself.
#pragma once

#include <gdi/gdi.h>

#include <cstddef>
#include <cstdint>

namespace zn_testing {

// A 24-bit, bottom-up DIB section; `bits` receives its pixels when given.
inline HBITMAP MakeRgbSection(int width, int height, void** bits = nullptr) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* unused = nullptr;
  return CreateDIBSection(0, &info, DIB_RGB_COLORS, bits ? bits : &unused, nullptr, 0);
}

// Pixel (x, y), counted from the top, of a bottom-up 24- or 32-bit DIB
// section (a window surface, say), as 0x00RRGGBB.
inline uint32_t SectionPixel(HBITMAP bitmap, int x, int y) {
  DIBSECTION section{};
  GetObject(bitmap, sizeof section, &section);
  const auto* row = static_cast<const uint8_t*>(section.dsBm.bmBits) +
                    static_cast<size_t>(section.dsBm.bmHeight - 1 - y) * section.dsBm.bmWidthBytes;
  const uint8_t* p = row + static_cast<size_t>(x) * (section.dsBm.bmBitsPixel / 8);
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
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
