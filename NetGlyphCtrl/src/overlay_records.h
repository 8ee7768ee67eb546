// The overlay objects: shapes (polylines, circles, polygons) as chains of
// positions, icons at one position, and the labels either may carry.
// Positions are longitude and latitude in 1/256 arc-second units.
#pragma once

#include "overlay_list.h"

#include <ole/color.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net_glyph {

// The positions an object may have: the whole globe.
inline constexpr int32_t kMaxLongitude = 180 * 3600 * 256;
inline constexpr int32_t kMaxLatitude = 90 * 3600 * 256;
constexpr bool IsValidPosition(int64_t longitude, int64_t latitude) {
  return longitude >= -kMaxLongitude && longitude <= kMaxLongitude && latitude >= -kMaxLatitude &&
         latitude <= kMaxLatitude;
}

// Pixel and position arithmetic runs in 64 bits or doubles; results go back
// into 32-bit values saturated, so that far-off objects stay far off.
constexpr int32_t Saturate32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
inline int32_t Saturate32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}

struct Position {
  int32_t longitude = 0;
  int32_t latitude = 0;
  bool operator==(const Position&) const = default;
};

// A box in position units; north is the larger latitude. Kept in 64 bits so
// that widening never overflows.
struct PositionBox {
  int64_t west = 0;
  int64_t north = 0;
  int64_t east = 0;
  int64_t south = 0;

  PositionBox Widened(int64_t margin) const {
    const int64_t m = (margin + 1) / 2;
    return {west - m, north + m, east + m, south - m};
  }
  // Edges count as overlapping.
  bool Overlaps(const PositionBox& o) const {
    return north >= o.south && o.north >= south && east >= o.west && o.east >= west;
  }
  bool Contains(int64_t longitude, int64_t latitude) const {
    return longitude >= west && longitude <= east && latitude >= south && latitude <= north;
  }
  bool operator==(const PositionBox&) const = default;
};

// Flag bits of objects and labels.
inline constexpr uint32_t kVisibleFlag = 0x1;
inline constexpr uint32_t kDestroyIconFlag = 0x10;
constexpr uint32_t FlagsFor(int label_point) { return kVisibleFlag | static_cast<uint32_t>(label_point & 7) << 1; }
constexpr int LabelPointOf(uint32_t flags) { return static_cast<int>(flags >> 1 & 7); }

enum OverlayShapeKind : int32_t { kPolyline = 1, kCircle = 8, kPolygon = 32 };

// Store tags; only their top byte enters a handle.
inline constexpr uint32_t kShapeTag = 0x01000000;
inline constexpr uint32_t kShapeLabelTag = 0x01200000;
inline constexpr uint32_t kIconTag = 0x02000000;
inline constexpr uint32_t kIconLabelTag = 0x02200000;

struct OverlayLabelRecord {
  uint32_t flags = 0;
  std::u16string text;
  // Where the label was drawn on the screen by the last paint, in position
  // units; empty when that paint did not draw it.
  std::optional<PositionBox> last_box;
  OLE_COLOR text_color = 0;
  OLE_COLOR bk_color = 0;
  int32_t bk_mode = 1;  // 0 transparent, 1 opaque
  Position anchor;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  OverlayHandle owner = 0;
};

struct OverlayShapeRecord {
  uint32_t flags = 0;
  OverlayShapeKind kind = kPolyline;
  PositionBox box;  // of every point
  std::vector<Position> points;
  OLE_COLOR line_color = 0;
  int16_t width = 0;  // pixels; 0 = automatic
  OverlayHandle label = 0;
  OLE_COLOR fill_color = 0;
  int32_t fill_style = 0;  // 0 solid, 1 transparent, 2-7 hatches
  int32_t pen_style = 0;   // 0-6
  // Polygons: the number of points (hit testing needs at least one).
  int32_t point_count = 0;
};

struct OverlayIconRecord {
  uint32_t flags = 0;
  uint32_t icon = 0;  // HICON
  Position position;
  int32_t width = 0;
  int32_t height = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  OverlayHandle label = 0;
};

}  // namespace net_glyph
