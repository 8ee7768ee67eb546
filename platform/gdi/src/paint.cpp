/*
 * Clips runs of device pixels and writes them to a surface, either directly or combined with the
 * pixels already there. PaintRect passes rows to PaintSpan, which cuts each one against the clip
 * rectangles and hands the pieces to PaintClipped. The raster operations work on all bits of a
 * pixel value at once, by OR-ing together the truth table terms that are set.
 */
#include "paint.h"

#include <algorithm>
#include <cstring>

namespace gdi {

// An empty clip gives an all-zero box, so top equals bottom and PaintSpan rejects every row.
Target::Target(const Surface& surface, RectList clip_rects) : surface(surface), clip(std::move(clip_rects)) {
  const RECT box = BoundsOf(clip);
  left = box.left;
  top = box.top;
  right = box.right;
  bottom = box.bottom;
}

// R2_COPYPEN is 13, so its table is 12: bits 2 and 3 are set, and (pen & ~dst) | (pen & dst)
// leaves just the pen.
uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst, uint32_t mask) {
  // The operations are numbered from R2_BLACK so that (mode - R2_BLACK) is the
  // truth table: its bit (2 * pen + dst) gives the result bit.
  const unsigned table = static_cast<unsigned>(rop2 - R2_BLACK) & 15;
  uint32_t out = 0;
  if (table & 1) out |= ~pen & ~dst;
  if (table & 2) out |= ~pen & dst;
  if (table & 4) out |= pen & ~dst;
  if (table & 8) out |= pen & dst;
  return out & mask;
}

uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d, uint32_t mask) {
  // Bit (4 * pattern + 2 * source + destination) of the code gives the result bit.
  uint32_t out = 0;
  // For SRCCOPY the code is 0xCC, with terms 2, 3, 6 and 7 set: those where the source bit is 1,
  // so the result is the source.
  for (int term = 0; term < 8; ++term) {
    if (!((code >> term) & 1)) continue;
    out |= ((term & 4) ? p : ~p) & ((term & 2) ? s : ~s) & ((term & 1) ? d : ~d);
  }
  return out & mask;
}

namespace {

void PaintClipped(const Surface& s, int y, int x0, int x1, const Paint& paint) {
  // A solid copy needs neither the old pixel nor a hatch lookup.
  if (!paint.hatch && paint.rop2 == R2_COPYPEN) {
    if (s.bpp == 8) {
      std::memset(s.Row(y) + x0, static_cast<int>(paint.fg), static_cast<size_t>(x1 - x0));
      return;
    }
    if (s.bpp == 24) {
      const uint8_t bgr[3] = {static_cast<uint8_t>(paint.fg), static_cast<uint8_t>(paint.fg >> 8),
                              static_cast<uint8_t>(paint.fg >> 16)};
      for (uint8_t *p = s.Row(y) + 3 * x0, *end = s.Row(y) + 3 * x1; p != end; p += 3) std::memcpy(p, bgr, 3);
      return;
    }
    for (int x = x0; x < x1; ++x) s.Set(x, y, paint.fg);
    return;
  }
  const uint32_t mask = s.Mask();
  for (int x = x0; x < x1; ++x) {
    uint32_t value;
    if (!paint.At(x, y, &value)) continue;
    s.Set(x, y, paint.rop2 == R2_COPYPEN ? value : Rop2(paint.rop2, value, s.Get(x, y), mask));
  }
}

}  // namespace

void PaintSpan(const Target& target, int64_t y, int64_t x0, int64_t x1, const Paint& paint) {
  if (paint.none || x0 >= x1 || y < target.top || y >= target.bottom) return;
  for (const RECT& r : target.clip) {
    if (y < r.top || y >= r.bottom) continue;
    // Coordinates stay 64-bit until cut to the clip, after which they fit an int. Clip rectangles
    // do not overlap, so an XOR never hits a pixel twice.
    const int64_t left = std::max<int64_t>(x0, r.left);
    const int64_t right = std::min<int64_t>(x1, r.right);
    if (left < right)
      PaintClipped(target.surface, static_cast<int>(y), static_cast<int>(left), static_cast<int>(right), paint);
  }
}

void PaintRect(const Target& target, int64_t left, int64_t top, int64_t right, int64_t bottom, const Paint& paint) {
  const int64_t from = std::max<int64_t>(top, target.top);
  const int64_t to = std::min<int64_t>(bottom, target.bottom);
  for (int64_t y = from; y < to; ++y) PaintSpan(target, y, left, right, paint);
}

}  // namespace gdi
