/*
 * Converts between map positions, the pixel grid of a level and pixels inside a unit, all in
 * 64-bit integers. Geometry supplies the scaled pixel sizes that the other functions build on.
 * TileBoxAt and UnitBox describe tiles and units in the same terms, so that TileRectInUnit can
 * subtract one from the other.
 */
#include "krt_geometry.h"

namespace krt {
namespace {

int64_t PowerOfTen(int exponent) {
  int64_t value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

// base * 2^(7 - level) * scale, kept whole: shift left above level 7, and
// below it shift the scaled value right.
int64_t ScaledPixel(int64_t base, int level, int64_t scale) {
  // Multiplying before the right shift keeps the fraction: at level 13 the width is 1,800,000 >> 6
  // = 28125, meaning 2.8125 positions, where 180 >> 6 would give 2.
  return level < 7 ? (base * scale) << (7 - level) : (base * scale) >> (level - 7);
}

}  // namespace

LevelGeometry Geometry(int level) {
  LevelGeometry g;
  g.x_scale = level >= 10 ? PowerOfTen(level - 9) : 1;
  g.y_scale = level >= 13 ? PowerOfTen(level - 12) : 1;
  g.pixel_width = ScaledPixel(180, level, g.x_scale);
  g.pixel_height = ScaledPixel(160, level, g.y_scale);
  g.unit_width = ScaleFromLevel11(3600, level);
  g.unit_height = ScaleFromLevel11(2400, level);
  return g;
}

int64_t ScaleFromLevel11(int64_t size, int level) {
  if (level < 11) return size << (11 - level);
  return size / (int64_t{1} << (level - 11));
}

TileBox TileBoxAt(int level, int64_t x, int64_t y, int width_px, int height_px, int64_t width11, int64_t height11) {
  const LevelGeometry g = Geometry(level);
  TileBox box;
  // At level 13, x = 1000 falls in column 10,000,000 / 28125 = 355, whose edge at 998.4 is stored
  // as x0 = 998. The pixel sizes passed in must not be zero, since they divide below.
  box.column = x * g.x_scale / g.pixel_width;
  box.row = y * g.y_scale / g.pixel_height;
  box.x0 = box.column * g.pixel_width / g.x_scale;
  box.y0 = box.row * g.pixel_height / g.y_scale;
  const int64_t width = ScaleFromLevel11(width11, level);
  const int64_t height = ScaleFromLevel11(height11, level);
  box.x1 = box.x0 + width - width / width_px;
  box.y1 = box.y0 + height - height / height_px;
  return box;
}

TileBox UnitBox(int level, int64_t unit_x, int64_t unit_y) {
  const LevelGeometry g = Geometry(level);
  TileBox box;
  // Codes step by 900 x 600 positions at every level, so at level 12, where a unit is 1800 wide,
  // neighbouring codes overlap by half.
  box.x0 = unit_x * 900;
  box.y0 = unit_y * 600;
  box.x1 = box.x0 + g.unit_width - g.unit_width / kUnitWidth;
  box.y1 = box.y0 + g.unit_height - g.unit_height / kUnitHeight;
  return box;
}

PixelRect TileRectInUnit(int level, const TileBox& unit, const TileBox& tile) {
  const LevelGeometry g = Geometry(level);
  const int64_t a = g.unit_width * g.x_scale / kUnitWidth;    // one pixel across, scaled
  const int64_t b = g.unit_height * g.y_scale / kUnitHeight;  // one pixel up, scaled
  // The tile's west and north edges, scaled, from its pixel column and row.
  const int64_t west = tile.column * g.pixel_width;
  // For a tile that fills a unit at level 13, height is 10 * 598 = 5980 and b is 25, so top is 0
  // and bottom is 239 + 1 = 240. The 1 is added because y1 is where the last pixel starts, not
  // where it ends.
  const int64_t height = g.y_scale * (tile.y1 - tile.y0);
  const int64_t north = tile.row * g.pixel_height + height;
  PixelRect rect;
  rect.top = static_cast<int>((g.y_scale * unit.y1 - north) / b);
  rect.bottom = static_cast<int>(height / b + rect.top + 1);
  rect.left = static_cast<int>((west - g.x_scale * unit.x0) / a);
  rect.right = static_cast<int>(g.x_scale * (tile.x1 - tile.x0) / a + rect.left + 1);
  return rect;
}

}  // namespace krt
