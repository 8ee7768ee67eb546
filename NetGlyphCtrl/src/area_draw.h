// Drawing every visible overlay object into a caller's device context and
// rectangle for a map area at a real scale, as a printer page needs it.
//
// Positions map linearly onto the rectangle: with F the unit factor of the
// scale, kx = trunc(w * F * 900 / (E - W)) and ky = trunc(h * F * 600 /
// (N - S)) give x = kx * (lon - W) / (F * 900) and y = h - ky * (lat - S) /
// (F * 600), in 64-bit integers truncating toward zero, (0, 0) being the
// rectangle's top-left corner. Icons, pixel offsets and the label font are
// scaled by how much larger the rectangle is than the map's own view of the
// area. Nothing is drawn outside the rectangle, and the device context's
// state is as before afterwards.
#pragma once

#include "object_store.h"
#include "position_mapper.h"

#include <interfaces/web_map.h>

namespace net_glyph {

struct AreaRequest {
  HDC dc = 0;
  PositionBox area;  // west, north, east, south
  int32_t real_scale = 0;
  RECT rect{};
};

// The own mapping of an area onto a rectangle.
class OwnAreaMapper : public PositionMapper {
 public:
  // Nothing for an empty area or rectangle, a scale without a unit factor, or
  // a mapping that would give less than one pixel per unit.
  static std::optional<OwnAreaMapper> Make(const PositionBox& area, int32_t real_scale, int64_t width, int64_t height);
  POINT ToPixel(int64_t longitude, int64_t latitude) override;
  Position ToPosition(int64_t x, int64_t y) override;

 private:
  OwnAreaMapper() = default;
  PositionBox area_;
  int64_t f_ = 0;
  int64_t kx_ = 0;
  int64_t ky_ = 0;
  int64_t height_ = 0;
};

// E_INVALIDARG, drawing nothing, for an area or rectangle nothing can be
// drawn into; else S_OK.
HRESULT DrawAreaInto(const AreaRequest& request, IWebMapControl* map, int32_t reference_scale, HFONT label_font,
                     ShapeStore& shapes, IconStore& icons);

}  // namespace net_glyph
