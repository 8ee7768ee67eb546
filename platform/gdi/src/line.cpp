// One-pixel lines. Pixel i of a line with major length n and minor length m
// sits at major offset i and minor offset round(i * m / n), halves rounding
// away from the start; the pixel at the end point (i = n) is left out. The
// range of i inside each clip rectangle is solved directly, so only the
// pixels inside are visited.
#include "raster.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {
namespace {

using Wide = __int128;

Wide CeilDiv(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

struct LineSteps {
  int64_t major_length;
  int64_t minor_length;
  bool x_major;
  int sx;
  int sy;

  int64_t MinorAt(int64_t i) const {
    return static_cast<int64_t>((Wide(2) * i * minor_length + major_length) / (Wide(2) * major_length));
  }
  // The first step whose minor offset is at least v (major_length when none is).
  int64_t FirstMinorAtLeast(int64_t v) const {
    if (v <= 0) return 0;
    if (minor_length == 0) return major_length;
    const Wide i = CeilDiv((Wide(2) * v - 1) * major_length, Wide(2) * minor_length);
    return static_cast<int64_t>(std::min<Wide>(i, major_length));
  }
};

// The offsets o with start + sign * o in [low, high), as [first, last).
void OffsetRange(int64_t start, int sign, int64_t low, int64_t high, int64_t* first, int64_t* last) {
  if (sign > 0) {
    *first = low - start;
    *last = high - start;
  } else {
    *first = start - high + 1;
    *last = start - low + 1;
  }
}

}  // namespace

void DrawThinLine(const Target& target, DevicePoint from, DevicePoint to, const Paint& paint, int64_t dash_offset) {
  if (paint.none) return;
  const int64_t dx = to.x - from.x;
  const int64_t dy = to.y - from.y;
  const LineSteps steps{std::max(std::llabs(dx), std::llabs(dy)), std::min(std::llabs(dx), std::llabs(dy)),
                        std::llabs(dx) >= std::llabs(dy), dx < 0 ? -1 : 1, dy < 0 ? -1 : 1};
  if (steps.major_length == 0) return;
  const int64_t major_start = steps.x_major ? from.x : from.y;
  const int64_t minor_start = steps.x_major ? from.y : from.x;
  const int major_sign = steps.x_major ? steps.sx : steps.sy;
  const int minor_sign = steps.x_major ? steps.sy : steps.sx;
  const Surface& s = target.surface;
  const uint32_t mask = s.Mask();
  const bool copy = !paint.hatch && paint.rop2 == R2_COPYPEN;
  for (const RECT& r : target.clip) {
    int64_t major_first, major_last, minor_first, minor_last;
    if (steps.x_major) {
      OffsetRange(major_start, major_sign, r.left, r.right, &major_first, &major_last);
      OffsetRange(minor_start, minor_sign, r.top, r.bottom, &minor_first, &minor_last);
    } else {
      OffsetRange(major_start, major_sign, r.top, r.bottom, &major_first, &major_last);
      OffsetRange(minor_start, minor_sign, r.left, r.right, &minor_first, &minor_last);
    }
    const int64_t first = std::max({int64_t{0}, major_first, steps.FirstMinorAtLeast(minor_first)});
    const int64_t last = std::min({steps.major_length, major_last, steps.FirstMinorAtLeast(minor_last)});
    if (first >= last) continue;
    // Step from the first pixel inside with the remainder of the rounding division.
    const int64_t twice_major = 2 * steps.major_length;
    int64_t minor_offset = steps.MinorAt(first);
    int64_t remainder = static_cast<int64_t>((Wide(2) * first * steps.minor_length + steps.major_length) % twice_major);
    for (int64_t i = first; i < last; ++i) {
      const int64_t major = major_start + major_sign * i;
      const int64_t minor = minor_start + minor_sign * minor_offset;
      const int x = static_cast<int>(steps.x_major ? major : minor);
      const int y = static_cast<int>(steps.x_major ? minor : major);
      uint32_t value;
      if (!paint.dashes.empty() && !paint.DashOn(dash_offset + i)) {
        if (!paint.bg_transparent) s.Set(x, y, Rop2(paint.rop2, paint.bg, s.Get(x, y), mask));
      } else if (copy)
        s.Set(x, y, paint.fg);
      else if (paint.At(x, y, &value))
        s.Set(x, y, Rop2(paint.rop2, value, s.Get(x, y), mask));
      remainder += 2 * steps.minor_length;
      if (remainder >= twice_major) {
        remainder -= twice_major;
        ++minor_offset;
      }
    }
  }
}

}  // namespace gdi
