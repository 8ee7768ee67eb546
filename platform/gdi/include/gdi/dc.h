// Device contexts: a surface (the selected bitmap) and the drawing state.
// A new memory DC has a 1x1 monochrome bitmap, the white brush, a black
// 1-pixel pen, OPAQUE background in white, black text, R2_COPYPEN, MM_TEXT and
// window and viewport origins at (0, 0). Logical coordinates become device
// coordinates as device = logical - window origin + viewport origin. A memory
// DC belongs to the virtual 32-bit screen at 96 dots per inch.
#pragma once

#include <gdi/types.h>

#include <functional>
#include <string>

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr int MM_TEXT = 1;

inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Region complexity, returned by the clipping and region calls.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Device capabilities of the virtual screen and of memory DCs.
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
// And of printer pages (0 for the others).
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;  // millimetres of the printable area
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;  // pixels of the printable area
inline constexpr int VERTRES = 10;
inline constexpr int PHYSICALWIDTH = 110;  // pixels of the paper
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;  // the printable area's corner on the paper
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;

// A memory DC compatible with `dc` (0 = the screen).
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A DC drawing on `surface` beside any other DC on it, as windows of one
// top-level window draw on that window's surface. No bitmap can be selected
// into it; deleting it leaves the surface as it is. Its device (0, 0) lies at
// `device_origin` on the surface, and it never draws outside `visible`
// (surface coordinates, copied; 0 = the whole surface): the caller's clip
// region, in device coordinates, only narrows that further.
HDC CreateSurfaceDC(HBITMAP surface, POINT device_origin = {0, 0}, HRGN visible = 0);
int GetDeviceCaps(HDC dc, int index);

// Returns the object of the same kind selected before, or 0 on failure (a
// bitmap already selected into another DC is refused). For a region, selects
// it as the clip and returns the region complexity.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Saves objects, colours, modes, origins, position and clip; the selected
// bitmap stays as it is across RestoreDC.
int SaveDC(HDC dc);                 // the new depth, 0 on failure
BOOL RestoreDC(HDC dc, int saved);  // a depth, or negative relative to the current one

int SetBkMode(HDC dc, int mode);  // the previous mode, 0 on failure
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);  // the previous colour, CLR_INVALID on failure
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
// Only MM_TEXT exists; other modes are refused (0).
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
// The hatch pattern origin, in device coordinates.
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL LPtoDP(HDC dc, POINT* points, int count);

// Clipping. Clip regions are kept in device coordinates; SelectClipRgn copies
// the region (0 removes the clip). IntersectClipRect and GetClipBox use
// logical coordinates.
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* box);

namespace gdi {

// A page of a printer: its resolution, the paper and the printable area on
// it, in pixels.
struct PrinterPage {
  int dpi_x = 300;
  int dpi_y = 300;
  int width = 0;  // the printable area
  int height = 0;
  int physical_width = 0;  // the paper
  int physical_height = 0;
  int offset_x = 0;  // the printable area's top-left corner on the paper
  int offset_y = 0;
};

// A DC drawing on a new white 24-bit bitmap of the printable area (device
// (0, 0) is its top-left corner) that answers GetDeviceCaps as the printer.
// DeleteDC deletes the bitmap with it and then runs `on_delete` (so the
// printer's job goes with its DC). 0 for an empty or too large page.
HDC CreatePrinterPageDC(const PrinterPage& page, std::function<void()> on_delete);

// A line of text as drawn on a printer page, in device pixels: the top-left
// corner of its cell, its width, and the font's cell height and ascent. The
// printer gets each line beside the page's pixels, so that its output keeps
// the text as text (found by a search in a PDF file).
struct PrintedText {
  double x = 0;
  double y = 0;
  int width = 0;
  int height = 0;
  int ascent = 0;
  std::u16string text;
};
// Calls `on_text` for every line of text drawn on the printer page `dc` from
// now on (an empty function: none). FALSE for a DC that is no printer page.
BOOL SetPrintedTextSink(HDC dc, std::function<void(const PrintedText&)> on_text);

}  // namespace gdi
