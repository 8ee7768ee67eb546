// Drawing the one printed page: headers, the map through the main map's
// print access object, its frame, the scale bar, the rights notice and the
// footers, in that order.
#pragma once

#include <interfaces/map_engine.h>

#include <optional>
#include <string>

#include "print_layout.h"
#include "print_settings.h"

namespace tarkel_print {

struct MapArea {
  LONG west = 0, south = 0, east = 0, north = 0;  // as GetMapRange gives them
  LONG real_scale = 0;
  LONG centre_longitude = 0, centre_latitude = 0;
  RECT view{};  // (0, 0, view width, view height) in screen pixels
};

struct PageContent {
  PrintLayout layout;
  std::optional<RECT> map_rect;    // relative to the origin; none: no map
  std::optional<MapArea> area;     // none: the main map gave no view
  IVectorAreaDraw* map = nullptr;  // null: no map is drawn
  bool scale_bar = false;
  std::u16string texts[kTextCount];  // expanded
  std::u16string notice;
};

// The page between StartPage and EndPage; the DC is in MM_TEXT.
void DrawPage(HDC dc, const PageContent& page);

}  // namespace tarkel_print
