// The grid of an area drawn into a device context (printing): which units
// cover the view rectangle, where each lands on the device, and which data
// unit each is drawn from.
//
// One unit covers W x H device pixels, W = trunc(f x 900 x view width / area
// width) and H likewise with 600 and the heights, f the unit size of the real
// scale. The unit that holds the area's centre is placed so that the centre
// falls on the middle of the view; the columns and rows around it reach to
// the view's edges. 1:6,250 and 1:781 are drawn from data of twice their
// scale: each data unit then covers 2 x 2 cells.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include <gdi/types.h>

namespace fenric_vector {

// The data unit a cell takes its data from, as the area cache keys it.
struct AreaKey {
  bool double_size;
  int32_t unit_x;
  int32_t unit_y;
  int32_t data_scale;
  auto operator<=>(const AreaKey&) const = default;
};

struct AreaGrid {
  int64_t unit_size;  // f, in unit codes
  int32_t width;      // W: device pixels of one unit
  int32_t height;     // H
  bool double_size;
  int32_t data_scale;  // D: the real scale of the data
  int32_t west_x;      // unit codes of the outer columns and rows
  int32_t east_x;
  int32_t south_y;
  int32_t north_y;
  RECT view;
  int64_t west_edge;  // device x of column west_x's left edge
  int64_t south_top;  // device y of row south_y's top edge

  int32_t columns() const { return static_cast<int32_t>((int64_t{east_x} - west_x) / unit_size + 1); }
  int32_t rows() const { return static_cast<int32_t>((int64_t{north_y} - south_y) / unit_size + 1); }
  int32_t cell_count() const { return columns() * rows(); }
  // The unit codes of cell i, counted row by row from the south-west.
  POINT Cell(int32_t i) const;
  // The device rectangle of the unit at (x, y).
  RECT CellRect(int32_t x, int32_t y) const;
  // The data unit of the unit at (x, y).
  AreaKey KeyOf(int32_t x, int32_t y) const;
  // Where the data unit of (x, y) is drawn from: its top-left on the device
  // (the cell itself without the double flag).
  POINT DataUnitOrigin(int32_t x, int32_t y) const;
};

// The grid of the area west..east, south..north (1/256 arc-seconds) at a
// real scale, drawn into `view`. None for an empty or inverted area or view,
// a scale that is not one of the fourteen, or a unit less than a device
// pixel or more than kMaxUnitPixels across.
std::optional<AreaGrid> ComputeAreaGrid(int32_t west, int32_t south, int32_t east, int32_t north, int32_t real_scale,
                                        const RECT& view);

// Larger units would put their coordinates out of the device's 32-bit range.
inline constexpr int32_t kMaxUnitPixels = 1 << 20;

}  // namespace fenric_vector
