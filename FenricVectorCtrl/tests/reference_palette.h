// A map-like palette for pictures of real units (the reference picture and
// the rendering benchmark): the default palette's quoted entries, and
// colours for the other classes the test map service draws.
#pragma once

#include <array>

#include <gdi/types.h>

namespace fenric_vector {

inline std::array<COLORREF, 256> ReferencePalette() {
  std::array<COLORREF, 256> p{};
  const COLORREF primaries[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  const COLORREF land[8] = {0xB4C0C0, 0xA5B6B8, 0x97ACB0, 0x88A2A8, 0x7A99A1, 0x6B8F99, 0x5D8591, 0x4F7C8A};
  for (int i = 0; i < 8; ++i) {
    p[i] = primaries[i];
    p[8 + i] = land[i];
  }
  p[8] = 0xE4F0F0;  // land: lighter than the ramp's start, so roads and names stand out
  p[16] = 0xD1834E;
  for (int i = 20; i <= 24; ++i) p[i] = 0x2DBE55;
  for (int i = 34; i <= 36; ++i) p[i] = 0x010101;
  p[37] = p[38] = p[39] = 0x404040;
  p[40] = p[41] = 0xD03470;
  p[42] = 0x1010EF;
  p[43] = 0x0E870E;
  p[44] = 0x088AF7;
  p[45] = 0xFFFFFF;
  p[46] = 0xF0F0F0;
  p[49] = 0x840000;
  p[71] = 0xE4F0F0;  // the background of city data, as light as the land
  for (int i = 0; i < 14; ++i) p[128 + i] = 0x111111 * static_cast<COLORREF>(i + 1);
  const COLORREF symbols[9] = {0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0x800000,
                               0x800000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  for (int i = 0; i < 9; ++i) p[192 + i] = symbols[i];
  return p;
}

}  // namespace fenric_vector
