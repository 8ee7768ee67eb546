// Bitmaps: device-independent sections of 1, 4, 8, 16, 24 and 32 bits whose
// bits the caller reads and writes directly (bottom-up rows padded to 4
// bytes), monochrome bitmaps, and bitmaps compatible with a DC or with the
// virtual 32-bit screen, which exists without any display.
#pragma once

#include <gdi/types.h>

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  void* dshSection;
  DWORD dsOffset;
};

// A section of BI_RGB pixels with a positive height (bottom-up). The colour
// table (bmiColors, biClrUsed entries or all 2^bpp when 0) is copied; later
// changes go through SetDIBColorTable only. `section` must be null.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
// A device-dependent bitmap; `bits` (optional) holds top-down rows padded to
// 2 bytes. Only 1 and 32 bits per pixel with one plane are made.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
// A bitmap in the format of the bitmap selected into `dc` (a DIB section of
// the same depth and colour table when that is a section), or 32 bits for
// the screen (dc 0). A fresh memory DC holds a 1x1 monochrome bitmap, so its
// compatible bitmaps are monochrome.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// The colour table of the section selected into `dc`; `count` is clamped to
// the table. Return the number of entries copied.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

// Drawing happens synchronously; kept for callers that flush before reading bits.
BOOL GdiFlush();
