// A map unit as a 320 x 240 bitmap compatible with the screen: the
// background colour, then the unit's tiles in table order, each read from
// its package and drawn into its rectangle (clipped to the unit and to the
// tile's own image).
#pragma once

#include "krt_index.h"

#include <gdi/types.h>

namespace krt {

struct ComposedUnit {
  HBITMAP bitmap = 0;            // 0 when no bitmap could be made; the caller owns it
  bool every_tile_drawn = true;  // false when a package could not be opened or a tile not read
};

ComposedUnit ComposeUnit(const Index& index, const UnitTiles& tiles, COLORREF background);

}  // namespace krt
