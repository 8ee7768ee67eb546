// Where the units of a view lie, and when a view has moved far enough to ask
// for its units again.
#include "unit_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fenric_map {
namespace {

constexpr LONG kScale781 = 781;          // unit factor 1
constexpr LONG kScale6400000 = 6400000;  // unit factor 8192
constexpr LONG kUnitX = 0x1A800 + 8192;  // a unit in Japan at every factor up to 8192
constexpr LONG kUnitY = 0x4400 + 8192;

View ViewAt(LONG lon_offset, LONG lat_offset, LONG width, LONG height, LONG scale = kScale781) {
  return {kUnitX * 900 + lon_offset, kUnitY * 600 + lat_offset, scale, RECT{10, 20, 10 + width, 20 + height}};
}

TEST(UnitFactor, CountsUnitsOfTheFinestScaleFromTheRealScale) {
  const std::vector<std::pair<LONG, int64_t>> cases{{780, 0},  {781, 1},        {1562, 2},
                                                    {3124, 4}, {6400000, 8192}, {25600000, 32768}};
  for (auto [scale, factor] : cases) EXPECT_EQ(UnitFactor(scale), factor) << scale;
}

TEST(UnitGrid, LaysTheUnitsAroundTheCentre) {
  struct Case {
    const char* name;
    View view;
    int64_t columns, rows;
    Rect64 south_west;  // the rectangle of column 0, row 0
  };
  // The view's corner is at (10, 20). At factor 1, 450 position units across
  // are 160 pixels and 300 up are 120 pixels.
  const std::vector<Case> cases{
      {"centre on a unit's centre", ViewAt(450, 300, 640, 480), 3, 3, {-150, 380, 170, 620}},
      {"centre on a unit's corner", ViewAt(0, 0, 640, 480), 2, 2, {10, 260, 330, 500}},
      {"full-screen view, 7 by 6", ViewAt(29, 0, 1920, 1080), 7, 6, {0, 1040, 320, 1280}},
      {"empty view", ViewAt(450, 300, 0, 0), 1, 1, {-150, -100, 170, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<UnitGrid> grid = UnitGrid::Of(c.view);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns(), c.columns);
    EXPECT_EQ(grid->rows(), c.rows);
    EXPECT_EQ(grid->RectAt(0, 0), c.south_west);
    // Columns step east by 320 pixels, rows north by 240.
    EXPECT_EQ(grid->RectAt(1, 1).left, c.south_west.left + 320);
    EXPECT_EQ(grid->RectAt(1, 1).top, c.south_west.top - 240);
    const UnitAddress centre{kUnitX, kUnitY, kScale781};
    const Rect64 centre_rect = *grid->RectOf(centre);
    EXPECT_EQ(grid->UnitAt((centre_rect.left - c.south_west.left) / 320, (c.south_west.top - centre_rect.top) / 240),
              centre);
  }
}

// For every size and every place of the centre inside its unit, the grid
// covers the view with no column or row outside it, and the centre pixel lies
// in the unit holding the centre position. A centre on a unit's south edge
// lies on the pixel boundary below that unit, whose row then only touches
// the view of height 1. Positions near a unit's east edge at 1:6400000 need
// products beyond 32 bits.
TEST(UnitGrid, CoversEveryViewExactlyAtEveryOffsetAndScale) {
  for (LONG scale : {kScale781, 3124, kScale6400000}) {
    const int64_t span_x = UnitFactor(scale) * 900;
    const int64_t span_y = UnitFactor(scale) * 600;
    for (int64_t step = 0; step <= 16; ++step) {
      const auto lon = static_cast<LONG>(step < 16 ? step * span_x / 16 : span_x - 1);
      const auto lat = static_cast<LONG>(step < 16 ? step * span_y / 16 : span_y - 1);
      for (LONG size : {1, 239, 240, 241, 320, 321, 1023}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << " step " << step << " size " << size);
        const View view = ViewAt(lon, lat, size, size, scale);
        std::optional<UnitGrid> grid = UnitGrid::Of(view);
        ASSERT_TRUE(grid);
        const Rect64 r = Rect64::Of(view.rect);
        const Rect64 south_west = grid->RectAt(0, 0);
        const Rect64 north_east = grid->RectAt(grid->columns() - 1, grid->rows() - 1);
        EXPECT_LE(south_west.left, r.left);
        EXPECT_GT(south_west.right, r.left);
        EXPECT_GE(north_east.right, r.right);
        EXPECT_LT(north_east.left, r.right);
        EXPECT_GE(south_west.bottom, r.bottom);
        EXPECT_LT(south_west.top, r.bottom);
        EXPECT_LE(north_east.top, r.top);
        EXPECT_GE(north_east.bottom, r.top);
        const Rect64 centre = *grid->RectOf({kUnitX, kUnitY, scale});
        const int64_t x = r.left + size / 2;
        const int64_t y = r.top + size / 2;
        EXPECT_TRUE(centre.left <= x && x < centre.right && centre.top < y && y <= centre.bottom);
      }
    }
  }
}

TEST(UnitGrid, NoGridBelowTheFinestScaleAndNoRectangleOffTheLattice) {
  EXPECT_FALSE(UnitGrid::Of(ViewAt(0, 0, 640, 480, 780)));
  std::optional<UnitGrid> grid = UnitGrid::Of(ViewAt(0, 0, 640, 480, 1562));  // factor 2
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->RectOf({kUnitX, kUnitY, 1562}));
  EXPECT_FALSE(grid->RectOf({kUnitX, kUnitY, 781}));
  EXPECT_FALSE(grid->RectOf({kUnitX + 1, kUnitY, 1562}));
}

TEST(MovedFar, ComparesTheWholePixelDistanceWithThirtyTwo) {
  struct Case {
    int64_t d_lon;
    LONG d_lat, scale;
    bool far;
  };
  // At factor 1 a pixel is 2.8125 position units across and 2.5 up.
  const std::vector<Case> cases{
      {85, 0, kScale781, false},   // 30 pixels
      {91, 0, kScale781, false},   // 32
      {93, 0, kScale781, true},    // 33
      {0, -83, kScale781, true},   // 33 down
      {68, 60, kScale781, true},   // 24 and 24: 33.9
      {65, 58, kScale781, false},  // 23 and 23: 32.5
      // 65536 pixels: the square is 2^32, which a 32-bit product wraps to 0.
      {184320, 0, kScale781, true},
      // From one end of the position range to the other.
      {INT32_MAX, 0, kScale781, true},
      {-18432000, 0, kScale6400000, true},
      {0, 0, kScale6400000, false},
      {93, 0, 780, false},  // no factor: nothing is laid out anyway
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d_lon << ", " << c.d_lat << " at " << c.scale);
    View sorted{INT32_MIN / 2, 35 * 3600 * 256, c.scale, RECT{0, 0, 640, 480}};
    View view = sorted;
    view.longitude = static_cast<LONG>(sorted.longitude + c.d_lon);
    view.latitude += c.d_lat;
    EXPECT_EQ(MovedFar(view, sorted), c.far);
  }
}

}  // namespace
}  // namespace fenric_map
