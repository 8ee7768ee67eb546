// Where the map units of a view lie. A unit is addressed by its west edge as
// longitude / 900, its south edge as latitude / 600 (positions in 1/256 arc
// second) and the real scale; at unit factor f = (scale + 1) * 8192 / 6400000
// a unit spans f * 900 by f * 600 position units and is drawn as 320 x 240
// pixels. Unit codes are multiples of f counted from 0x1A800 (106 degrees
// east) and 0x4400 (11 degrees 20 minutes north).
//
// All arithmetic is done in 64 bits: a product such as the distance of a far
// jump times 320 passes 32 bits, and a move computed in 32 bits could wrap to
// "not moved". Every division truncates toward zero, in the order written.
#pragma once

#include <gdi/types.h>

#include <compare>
#include <cstdint>
#include <optional>

namespace fenric_map {

inline constexpr int64_t kUnitWidth = 320;
inline constexpr int64_t kUnitHeight = 240;
inline constexpr int64_t kUnitOriginX = 0x1A800;
inline constexpr int64_t kUnitOriginY = 0x4400;

// The unit factor of a real scale: 1 for 1:781, 8192 for 1:6400000; 0 below
// 781, where no unit can be laid out.
int64_t UnitFactor(int64_t real_scale);

struct UnitAddress {
  LONG x = 0;
  LONG y = 0;
  LONG scale = 0;
  auto operator<=>(const UnitAddress&) const = default;
};

// A rectangle in 64-bit device coordinates.
struct Rect64 {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;

  bool operator==(const Rect64&) const = default;
  int64_t Width() const { return right - left; }
  int64_t Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  static Rect64 Of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
};

// The intersection, empty (all zero) when they do not overlap.
Rect64 Intersect(const Rect64& a, const Rect64& b);

// A view: its centre position, real scale and rectangle on the device.
struct View {
  LONG longitude = 0;
  LONG latitude = 0;
  LONG scale = 0;
  RECT rect{};

  bool operator==(const View& other) const {
    return longitude == other.longitude && latitude == other.latitude && scale == other.scale &&
           rect.left == other.rect.left && rect.top == other.rect.top && rect.right == other.rect.right &&
           rect.bottom == other.rect.bottom;
  }
};

// The units that cover a view: `columns` x `rows` of them, the west column
// and south row first.
class UnitGrid {
 public:
  // Nothing for a scale below 781.
  static std::optional<UnitGrid> Of(const View& view);

  int64_t columns() const { return columns_; }
  int64_t rows() const { return rows_; }
  int64_t count() const { return columns_ * rows_; }
  // Column 0 is the west column, row 0 the south row.
  UnitAddress UnitAt(int64_t column, int64_t row) const;
  Rect64 RectAt(int64_t column, int64_t row) const;
  // The rectangle of any unit of the view's scale, wherever it lies;
  // nothing for a unit of another scale or off the grid's lattice.
  std::optional<Rect64> RectOf(const UnitAddress& unit) const;
  const Rect64& view_rect() const { return view_rect_; }

 private:
  int64_t factor_ = 1;
  LONG scale_ = 0;
  int64_t west_x_ = 0;     // unit code of the west column
  int64_t south_y_ = 0;    // unit code of the south row
  int64_t west_left_ = 0;  // device x of the west column's left edge
  int64_t south_top_ = 0;  // device y of the south row's top edge
  int64_t columns_ = 0;
  int64_t rows_ = 0;
  Rect64 view_rect_;
};

// Whether the view has moved by more than 32 pixels from `sorted` (which has
// the same scale): the integer part of the distance in pixels, at the view's
// scale, is compared. Nothing for a scale below 781.
bool MovedFar(const View& view, const View& sorted);

}  // namespace fenric_map
