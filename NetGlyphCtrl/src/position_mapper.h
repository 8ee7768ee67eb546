// Converting between positions and pixels of a drawing pass, and the sizes
// derived from that: the position size of a pixel size, the position width of
// a line, and the automatic line width that grows as the map zooms in.
#pragma once

#include "overlay_records.h"

#include <gdi/types.h>
#include <interfaces/web_map.h>

namespace net_glyph {

class PositionMapper {
 public:
  virtual ~PositionMapper() = default;
  virtual POINT ToPixel(int64_t longitude, int64_t latitude) = 0;
  virtual Position ToPosition(int64_t x, int64_t y) = 0;
};

// The zoom level of a real scale: 14 for 1:781 down to 1 for 1:6400000, 23
// for a scale of 0 or less.
int ScaleLevel(int32_t real_scale);

// A width of 0 is automatic: one pixel, and one more for each zoom level
// finer than the reference scale, up to 16. A reference scale of 0 keeps
// every automatic width at 1.
int AutoLineWidth(int32_t real_scale, int32_t reference_scale, int width);

// The longitude and latitude extent of `width` x `height` pixels. Small sizes
// are scaled from a 50-pixel sample so that they do not round to nothing.
struct PositionSize {
  int64_t longitude;
  int64_t latitude;
};
PositionSize PositionSizeOf(PositionMapper& mapper, int64_t width, int64_t height);

// The longitude extent of a line `width` pixels wide (0: automatic), at
// least 1.
int64_t PositionWidth(PositionMapper& mapper, int32_t real_scale, int32_t reference_scale, int width);

// Positions and pixels through the map control's own conversions at one real
// scale. Its out values are read as VT_I2 or VT_I4, also by reference; any
// other type reads as 0.
class WebMapMapper : public PositionMapper {
 public:
  WebMapMapper(IWebMapControl* map, int32_t real_scale) : map_(map), real_scale_(real_scale) {}
  POINT ToPixel(int64_t longitude, int64_t latitude) override;
  Position ToPosition(int64_t x, int64_t y) override;

 private:
  IWebMapControl* map_;
  int32_t real_scale_;
};

}  // namespace net_glyph
