// Icons: a monochrome AND mask and a colour XOR image (or, for a monochrome
// icon, a mask twice as high whose lower half is the XOR image). Icons live
// in the same handle table as drawing objects, so a destroyed icon's handle
// is refused everywhere; DeleteObject does not take them.
#pragma once

#include <gdi/types.h>

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;  // 0 for a monochrome icon
};

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;

// Copies both bitmaps; the caller keeps and deletes its own. The colour
// image, when given, must be as large as the mask.
HICON CreateIconIndirect(const ICONINFO* info);
// Gives new copies of the bitmaps, which the caller deletes.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
// Draws the icon at its own size with DI_NORMAL.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// DI_MASK ANDs the mask onto the destination, DI_IMAGE XORs the image (each
// alone copies); width or height 0 takes the icon's own. Only step 0 of an
// icon exists, and `flicker_free_brush` must be 0.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker_free_brush,
                UINT flags);
