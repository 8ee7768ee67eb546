// Reduction of the three-times, 8-bit canvas to the 24-bit unit picture:
// each 3 x 3 block of palette indexes becomes one pixel. A block of one index
// is that palette entry exactly; any other block sums, per colour value, the
// entries of its eight pixels other than the top-right one, each shifted
// right by 3 (at most 8 x 31 = 248, so nothing overflows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <gdi/bitmap.h>
#include <gdi/types.h>

namespace fenric_vector {

class ReductionTables {
 public:
  // From the 256 palette entries.
  void Build(const COLORREF* palette);

  // Bottom-up rows: output row r takes canvas rows 3r .. 3r + 2 (3r + 2 is
  // the block's top), output column c canvas columns 3c .. 3c + 2. The
  // output is `out_width` x `out_height` pixels of 3 bytes (blue, green, red).
  void Reduce(const uint8_t* canvas, size_t canvas_stride, uint8_t* out, size_t out_stride, int out_width,
              int out_height) const;

 private:
  // Reduces the block whose bottom-left canvas pixel is column `x` of
  // `bottom` into the pixel at byte `x` of the output row.
  void ReduceBlock(const uint8_t* bottom, const uint8_t* middle, const uint8_t* top, size_t x, uint8_t* row) const;

  // Reduces groups of 21 output pixels of one row with byte vectors from
  // column 0 on; returns how many pixels it reduced.
  int ReduceGroups(const uint8_t* bottom, const uint8_t* middle, const uint8_t* top, uint8_t* row, int out_width) const;

  // Per palette index, blue | green << 8 | red << 16: the entry itself, and
  // with each value shifted right by 3, so eight of them add up without carries.
  std::array<uint32_t, 256> exact_{};
  std::array<uint32_t, 256> eighth_{};
  // Blue, green and red of each entry, one table a value, for the byte vectors.
  std::array<std::array<uint8_t, 256>, 3> channels_{};
};

}  // namespace fenric_vector
