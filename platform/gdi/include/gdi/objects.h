// Drawing objects: pens, brushes, stock objects, and the calls every kind of
// object shares (GetObject, GetObjectType, DeleteObject). Objects live in one
// process-wide table; a handle made on one thread works on any other, and a
// deleted handle is refused everywhere.
#pragma once

#include <gdi/types.h>

inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_MEMDC = 10;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;        // 12 on, 6 off
inline constexpr int PS_DOT = 2;         // 3 on, 3 off
inline constexpr int PS_DASHDOT = 3;     // 12 on, 6 off, 3 on, 6 off
inline constexpr int PS_DASHDOTDOT = 4;  // 12 on, 6 off, 3 on, 6 off, 3 on, 6 off
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;

inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
// The font a new DC starts with: em 12 pixels (9 points at 96 dots per inch)
// of "MS PGothic" at normal weight. GetObject gives its LOGFONT.
inline constexpr int SYSTEM_FONT = 13;

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // only x is used
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uint64_t lbHatch;  // a ULONG_PTR: the hatch style for BS_HATCHED
};

// A width of 0 or 1 makes a cosmetic pen (one pixel, last pixel of a line left
// out); wider pens are geometric with round caps and joins. The dashed styles
// dash cosmetic lines and polylines (the pattern runs on along a polyline,
// in pixels along each segment's longer axis, and starts again with each
// call); their gaps take the background colour unless the background mode is
// TRANSPARENT. Wider dashed pens, and ellipse outlines, are drawn solid.
// Other styles are refused (0).
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HGDIOBJ GetStockObject(int index);

// Stock objects are never deleted (TRUE, no effect). A bitmap selected into a
// DC cannot be deleted (FALSE). A pen or brush selected into a DC loses its
// handle at once and stays usable by that DC until it is replaced.
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
// Copies the object's description (LOGPEN, LOGBRUSH, BITMAP or DIBSECTION) and
// returns the bytes written; with a null buffer returns the size needed.
int GetObject(HGDIOBJ object, int size, void* buffer);
