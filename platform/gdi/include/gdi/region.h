// Regions: sets of pixels kept as lists of rectangles, right and bottom edges
// excluded. The combining calls return the complexity of the result.
#pragma once

#include <gdi/types.h>

inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// What GetRegionData writes: a header and then nCount rectangles.
inline constexpr DWORD RDH_RECTANGLES = 1;
struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};

HRGN CreateRectRgn(int left, int top, int right, int bottom);
// `destination` must exist; it may be one of the sources.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
// The region's rectangles in y-x bands. The bytes needed (a header and the
// rectangles) when `data` is null or `size` is too small; else the bytes
// written. 0 for a bad handle.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
