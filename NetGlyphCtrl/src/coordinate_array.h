// Reading a shape's points from the coordinate array a caller passes: a
// one-dimensional SAFEARRAY, given directly, by reference, or through a
// VARIANT that refers to another VARIANT (at most kMaxVariantDepth deep).
// Its values alternate longitude and latitude from its first element on,
// whatever its lower bound; a trailing longitude is ignored.
//
// Elements are 4-byte integers (the array's type has bit 0 or 1 set: I4,
// ERROR, UI4, INT ...) or VARIANTs (bit 2 or 3 set), of which VT_I2 and VT_I4
// read as their value, also by reference, and every other type as 0. Any
// other array, an array without a pair, more than kMaxShapePoints pairs or a
// position off the globe is refused.
#pragma once

#include "overlay_records.h"

#include <automation/types.h>

#include <optional>
#include <vector>

namespace net_glyph {

inline constexpr int kMaxVariantDepth = 8;
inline constexpr size_t kMaxShapePoints = 65536;

// The value of an integer VARIANT (VT_I2 or VT_I4, also by reference), the
// way coordinates, conversion results and event arguments are read; any
// other type reads as 0.
int32_t IntegerOf(const VARIANT& v);

// The array a coordinate argument refers to, or null.
SAFEARRAY* ResolveCoordinateArray(const VARIANT& coordinates);

// The points of the array with their bounding box, or nothing.
struct PointChain {
  std::vector<Position> points;
  PositionBox box;
};
std::optional<PointChain> ReadCoordinates(const VARIANT& coordinates);

}  // namespace net_glyph
