// The rasteriser: filled polygons, one-pixel lines, wide lines and ellipses
// in device coordinates, each clipped before it steps (work grows with the
// pixels inside the clip, never with the length of the shape outside it).
// A pixel (x, y) is sampled at the point (x, y): left and top edges are
// inside, right and bottom edges outside.
#pragma once

#include "paint.h"

#include <vector>

namespace gdi {

struct DevicePoint {
  int64_t x;
  int64_t y;
};

// Points with 8 fractional bits.
struct FixedPoint {
  int64_t x;
  int64_t y;
};
inline constexpr int64_t kFixedOne = 256;

// Fills the inside of the closed contours taken together (even-odd, or
// non-zero winding), so each pixel is painted once.
void FillContours(const Target& target, const std::vector<std::vector<FixedPoint>>& contours, bool winding,
                  const Paint& paint);
// A one-pixel line from `from` towards `to`, leaving out the pixel at `to`;
// a dashed paint's pattern is taken from `dash_offset` pixels in.
void DrawThinLine(const Target& target, DevicePoint from, DevicePoint to, const Paint& paint, int64_t dash_offset = 0);
// A line `width` pixels wide through the points, with round caps and joins,
// painting each pixel once.
void DrawWideLine(const Target& target, const std::vector<DevicePoint>& points, bool closed, int width,
                  const Paint& paint);
// The ellipse inscribed in [left, right) x [top, bottom): a band `pen_width`
// pixels wide along its edge in `pen`, the rest in `brush`.
void DrawEllipse(const Target& target, int64_t left, int64_t top, int64_t right, int64_t bottom, int pen_width,
                 const Paint& pen, const Paint& brush);

}  // namespace gdi
