#include "dash_walker.h"

#include <cstdint>
#include <cstdlib>

namespace fenric_vector {

namespace {

unsigned OutsideCode(POINT p, const RECT& area) {
  return (p.x < area.left ? 1u : 0u) | (p.x >= area.right ? 2u : 0u) | (p.y < area.top ? 4u : 0u) |
         (p.y >= area.bottom ? 8u : 0u);
}

bool BeyondOneEdge(POINT a, POINT b, const RECT& area) { return (OutsideCode(a, area) & OutsideCode(b, area)) != 0; }

// One segment's walk: `steps` positions from its first point, the position
// after j steps found directly from the error term's closed form.
struct SegmentWalk {
  POINT start;
  int64_t major_sign;
  int64_t minor_sign;
  int64_t longer;
  int64_t shorter;
  bool x_major;

  SegmentWalk(POINT from, POINT to) : start(from) {
    const int64_t dx = int64_t{to.x} - from.x;
    const int64_t dy = int64_t{to.y} - from.y;
    x_major = std::llabs(dx) > std::llabs(dy);  // equal extents count as y being longer
    const int64_t major = x_major ? dx : dy;
    const int64_t minor = x_major ? dy : dx;
    longer = std::llabs(major);
    shorter = std::llabs(minor);
    major_sign = major < 0 ? -1 : 1;
    minor_sign = minor < 0 ? -1 : 1;
  }

  int64_t steps() const { return longer + 1; }

  // The error term starts at longer + 1 and loses shorter + 1 per step, gaining
  // longer + 1 whenever it reaches 0 or less: after j steps the shorter
  // coordinate has advanced floor(j (shorter + 1) / (longer + 1)) times.
  POINT At(int64_t j) const {
    const int64_t major = j * major_sign;
    // In 128 bits: j and the extents may each come near 2^32.
    const auto advanced = static_cast<__int128>(j) * (shorter + 1) / (longer + 1);
    const int64_t minor = static_cast<int64_t>(advanced) * minor_sign;
    return x_major ? POINT{static_cast<LONG>(start.x + major), static_cast<LONG>(start.y + minor)}
                   : POINT{static_cast<LONG>(start.x + minor), static_cast<LONG>(start.y + major)};
  }
};

}  // namespace

void WalkDashes(const POINT* points, size_t count, const RECT& area, const std::function<void(POINT, POINT)>& dash,
                int steps_per_dash) {
  if (count < 2 || steps_per_dash < 1) return;
  // The counter runs from steps_per_dash - 1 down past 0.
  const int64_t period = steps_per_dash;
  int64_t counter = period - 1;
  bool pen_down = true;
  POINT current = points[0];

  auto turn = [&](POINT p) {
    if (pen_down && !BeyondOneEdge(current, p, area)) dash(current, p);
    current = p;
    pen_down = !pen_down;
  };

  for (size_t k = 0; k + 1 < count; ++k) {
    const SegmentWalk walk(points[k], points[k + 1]);
    const int64_t steps = walk.steps();
    if (counter >= steps) {
      counter -= steps;
      continue;
    }
    // The pen turns before steps counter, counter + 7, ... of this segment.
    const int64_t first = counter;
    const int64_t turns = (steps - 1 - first) / period + 1;
    const int64_t last = first + period * (turns - 1);
    if (BeyondOneEdge(points[k], points[k + 1], area)) {
      // Every turn lies beyond the same edge: only the first (which may end a
      // dash begun before this segment) and the last (which may begin one that
      // ends after it) can matter; the ones between only flip the pen.
      turn(walk.At(first));
      if (turns > 1) {
        if ((turns - 2) % 2 != 0) pen_down = !pen_down;
        turn(walk.At(last));
      }
    } else {
      for (int64_t j = first; j <= last; j += period) turn(walk.At(j));
    }
    counter = period - 1 - (steps - 1 - last);
  }
}

}  // namespace fenric_vector
