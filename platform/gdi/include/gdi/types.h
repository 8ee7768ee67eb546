// Drawing types shared by interfaces: points, sizes, rectangles, colours and
// the handles of drawing objects. Handles are 32-bit identifiers (never
// pointers), so they cross interfaces as `long`; 0 is no handle.
#pragma once

#include <base/types.h>

using COLORREF = DWORD;  // 0x00BBGGRR

using HGDIOBJ = uint32_t;
using HDC = uint32_t;
using HBITMAP = uint32_t;
using HFONT = uint32_t;
using HPEN = uint32_t;
using HBRUSH = uint32_t;
using HRGN = uint32_t;
using HPALETTE = uint32_t;
using HICON = uint32_t;
using HCURSOR = uint32_t;

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using RECTL = RECT;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
