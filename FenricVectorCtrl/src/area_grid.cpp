/*
 * Lays units of whole device pixels over a view rectangle and relates grid cells to device pixels
 * and data units. ComputeAreaGrid does the validation and fixes the lattice, working outward from
 * the unit under the area's centre. The AreaGrid methods then only do arithmetic on those fields:
 * codes from Cell can go to CellRect, KeyOf and DataUnitOrigin.
 */
#include "area_grid.h"

#include <cmath>
#include <limits>

#include "unit_address.h"

namespace fenric_vector {

namespace {

constexpr int64_t kCodeLongitude = 900;  // position units of one unit code
constexpr int64_t kCodeLatitude = 600;

}  // namespace

std::optional<AreaGrid> ComputeAreaGrid(int32_t west, int32_t south, int32_t east, int32_t north, int32_t real_scale,
                                        const RECT& view) {
  const int64_t view_width = int64_t{view.right} - view.left;
  const int64_t view_height = int64_t{view.bottom} - view.top;
  if (ScaleIdOf(real_scale) < 0 || east <= west || north <= south || view_width <= 0 || view_height <= 0) {
    return std::nullopt;
  }
  const int64_t f = UnitSize(real_scale);
  const int64_t area_width = int64_t{east} - west;
  const int64_t area_height = int64_t{north} - south;
  const double w = std::trunc(static_cast<double>(f) * 900 * static_cast<double>(view_width) / area_width);
  const double h = std::trunc(static_cast<double>(f) * 600 * static_cast<double>(view_height) / area_height);
  // W and H are divisors below, so a unit truncated to 0 pixels is refused. Testing the doubles
  // first also keeps the integer conversions in range.
  if (w < 1 || h < 1 || w > kMaxUnitPixels || h > kMaxUnitPixels) return std::nullopt;
  const auto W = static_cast<int64_t>(w);
  const auto H = static_cast<int64_t>(h);

  // The centre unit, and the centre's place inside it.
  const int64_t centre_lon = west + area_width / 2;
  const int64_t centre_lat = south + area_height / 2;
  // Units start at multiples of f from the mesh origin, not from code 0: with f = 2, origin + 5
  // lies in the unit at origin + 4.
  const int64_t cx = f * ((centre_lon / kCodeLongitude - kMeshOriginX) / f) + kMeshOriginX;
  const int64_t cy = f * ((centre_lat / kCodeLatitude - kMeshOriginY) / f) + kMeshOriginY;
  // Multiplying first keeps the fraction: at f = 1 and W = 320, 450 position units give pixel 160.
  const int64_t px = (centre_lon - kCodeLongitude * cx) * W / (kCodeLongitude * f);
  const int64_t py = (centre_lat - kCodeLatitude * cy) * H / (kCodeLatitude * f);
  // The view's left edge to the centre unit's west edge, its top edge to the unit's top.
  const int64_t g_west = view_width / 2 - px;
  const int64_t g_north = py + view_height / 2 - H;
  // Rounds up to include a partly visible column. With view_width 640, W = 320 and px = 160,
  // g_west is 160 and both sides get 479 / 320 = 1 column.
  const int64_t columns_west = (g_west + W - 1) / W;
  const int64_t columns_east = (view_width - g_west - 1) / W;
  const int64_t rows_north = (g_north + H - 1) / H;
  const int64_t rows_south = (view_height - g_north - 1) / H;
  // Keeps the int32_t product in cell_count() from overflowing.
  if ((columns_west + columns_east + 1) * (rows_north + rows_south + 1) > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }

  AreaGrid grid{};
  grid.unit_size = f;
  grid.width = static_cast<int32_t>(W);
  grid.height = static_cast<int32_t>(H);
  grid.double_size = BaseMagnification(real_scale) == 2;
  grid.data_scale = static_cast<int32_t>(DataScale(real_scale, BaseMagnification(real_scale)));
  grid.west_x = static_cast<int32_t>(cx - columns_west * f);
  grid.east_x = static_cast<int32_t>(cx + columns_east * f);
  grid.south_y = static_cast<int32_t>(cy - rows_south * f);
  grid.north_y = static_cast<int32_t>(cy + rows_north * f);
  grid.view = view;
  grid.west_edge = view.left + g_west - columns_west * W;
  grid.south_top = view.top + g_north + rows_south * H;
  return grid;
}

POINT AreaGrid::Cell(int32_t i) const {
  return POINT{static_cast<LONG>(west_x + (i % columns()) * unit_size),
               static_cast<LONG>(south_y + (i / columns()) * unit_size)};
}

RECT AreaGrid::CellRect(int32_t x, int32_t y) const {
  const int64_t left = west_edge + (int64_t{x} - west_x) / unit_size * width;
  // Codes grow northward but device y grows downward, so rows are subtracted.
  const int64_t top = south_top - (int64_t{y} - south_y) / unit_size * height;
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
              static_cast<LONG>(top + height)};
}

AreaKey AreaGrid::KeyOf(int32_t x, int32_t y) const {
  if (!double_size) return AreaKey{false, x, y, data_scale};
  // The cells of one data unit align to the same codes and so share a key.
  const int64_t size = UnitSize(data_scale);
  return AreaKey{true, static_cast<int32_t>(AlignToUnit(x, size, kMeshOriginX)),
                 static_cast<int32_t>(AlignToUnit(y, size, kMeshOriginY)), data_scale};
}

POINT AreaGrid::DataUnitOrigin(int32_t x, int32_t y) const {
  const RECT cell = CellRect(x, y);
  POINT origin{cell.left, cell.top};
  if (!double_size) return origin;
  // The east half of a data unit lies one cell right of its west edge, and
  // its south half one cell below its top.
  const AreaKey key = KeyOf(x, y);
  // The key holds the south-west cell's codes. With 320 x 240 cells, a south-east cell at (320,
  // 240) gives origin (0, 0).
  if (x != key.unit_x) origin.x -= width;
  if (y == key.unit_y) origin.y -= height;
  return origin;
}

}  // namespace fenric_vector
