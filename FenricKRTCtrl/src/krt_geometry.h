// The level grid of local raster packages. Positions are in 1/256 arc-second;
// level L (-2 to 15) is the scale 1:25,600,000 >> (L + 2), addressed by
// requests as the level index L + 2. A unit is 320 x 240 pixels covering
// 900 x 600 positions at level 13, twice as much each level up.
//
// Pixel sizes are fractional at the fine levels, so they are carried
// multiplied by a power of ten: horizontally px(L) = 180 * 2^(7 - L) times
// 10^(L - 9) from level 10 on, vertically py(L) = 160 * 2^(7 - L) times
// 10^(L - 12) from level 13 on. With that, a tile covering a unit maps to
// (0, 0)-(320, 240) at every level. Divisions truncate toward zero.
#pragma once

#include <cstdint>

namespace krt {

inline constexpr int kMinLevel = -2;
inline constexpr int kMaxLevel = 15;
// Level 15 would need tiles finer than any unit's pixel grid can place.
inline constexpr int kMaxIndexedLevel = 14;
inline constexpr int kLevelCount = kMaxLevel - kMinLevel + 1;  // level indexes 0 to 17
inline constexpr int kUnitWidth = 320;
inline constexpr int kUnitHeight = 240;

struct LevelGeometry {
  int64_t x_scale = 1;       // 10^(L - 9) from level 10, else 1
  int64_t y_scale = 1;       // 10^(L - 12) from level 13, else 1
  int64_t pixel_width = 0;   // px(L) * x_scale
  int64_t pixel_height = 0;  // py(L) * y_scale
  int64_t unit_width = 0;    // W(L) = 900 * 2^(13 - L)
  int64_t unit_height = 0;   // H(L) = 600 * 2^(13 - L)
};

LevelGeometry Geometry(int level);

// A size given at level 11 (the packages' tile sizes) at `level`.
int64_t ScaleFromLevel11(int64_t size, int level);

struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A tile's extent: west x0, south y0, and the start of its last pixel
// eastward (x1) and northward (y1). Where a pixel edge falls between two
// positions, x0 and y0 are the position below it; the pixel column and row
// of the edge are kept, so the tile is placed on the exact edge.
struct TileBox {
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t x1 = 0;
  int64_t y1 = 0;
  int64_t column = 0;  // x0 in pixels of the level
  int64_t row = 0;     // y0 in pixels of the level
};

// The box of a tile whose head gives (x, y) at `level`, in a package whose
// tiles are `width_px` x `height_px` pixels and `width11` x `height11`
// positions at level 11: (x, y) snapped down to the level's pixel grid.
TileBox TileBoxAt(int level, int64_t x, int64_t y, int width_px, int height_px, int64_t width11, int64_t height11);

// The box of the unit with codes (unit_x, unit_y) at `level`, in the same terms.
TileBox UnitBox(int level, int64_t unit_x, int64_t unit_y);

// Where `tile` lands in `unit` (both at `level`), in unit pixels from the
// north-west corner; rows grow southward. The tile draws [left, right) x
// [top, bottom); the rectangle may reach outside the unit.
PixelRect TileRectInUnit(int level, const TileBox& unit, const TileBox& tile);

}  // namespace krt
