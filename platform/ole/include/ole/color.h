// OLE colours: an OLE_COLOR is a COLORREF (high byte 0x00), a palette index
// (0x01), a palette-relative colour (0x02) or a system colour (0x80 in the
// high byte and the colour's index in the low byte).
#pragma once

#include <base/hresult.h>
#include <gdi/types.h>

using OLE_COLOR = ULONG;

// The system colours come from one fixed table, the same on every machine
// (there is no desktop theme to ask), indexed by COLOR_*:
//   0 scroll bar C8C8C8, 1 desktop 000000, 2 active caption 99B4D1,
//   3 inactive caption BFCDDB, 4 menu F0F0F0, 5 window FFFFFF,
//   6 window frame 646464, 7 menu text 000000, 8 window text 000000,
//   9 caption text 000000, 10 active border B4B4B4, 11 inactive border F4F7FC,
//   12 application workspace ABABAB, 13 highlight 0078D7, 14 highlight text
//   FFFFFF, 15 button face F0F0F0, 16 button shadow A0A0A0, 17 grey text
//   6D6D6D, 18 button text 000000, 19 inactive caption text 000000,
//   20 button highlight FFFFFF, 21 3D dark shadow 696969, 22 3D light E3E3E3,
//   23 tooltip text 000000, 24 tooltip background FFFFE1, 25 (unused) 000000,
//   26 hot-tracked item 0066CC, 27 active caption gradient B9D1EA,
//   28 inactive caption gradient D7E4F2, 29 menu highlight 3399FF,
//   30 menu bar F0F0F0 (all written as RRGGBB).
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_MENUBAR = 30;

// Translates `color` to a COLORREF. A COLORREF comes back unchanged; a system
// colour comes from the table above (E_INVALIDARG past its end or with bits
// 8-23 set); a palette index needs a palette (E_INVALIDARG without one) and
// comes back as it is; a palette-relative colour comes back as it is with a
// palette and as its RGB part without one. Any other high byte is
// E_INVALIDARG. `result` may be null to only check the colour.
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result);
