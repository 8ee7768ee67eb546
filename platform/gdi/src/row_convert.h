// Kernels of one-to-one copies: a block of runs of pixels, one run a row,
// converted between the two true-colour layouts (24 and 32 bits hold the same
// pixel values), or 8-bit runs looked up in a table of destination pixels.
// Each kernel takes vector instructions where the processor has them and
// gives the same bytes as its plain loop. A kernel call covers every row of
// a block, so that what a run costs to start (choosing the loop, loading its
// constants) is paid once per block rather than once per row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gdi {

// `rows` runs of `n` pixels: the first starts at `from` and goes to `to`,
// each next one lies `from_step` and `to_step` bytes further on.
struct RowBlock {
  const uint8_t* from;
  ptrdiff_t from_step;
  uint8_t* to;
  ptrdiff_t to_step;
  size_t n;
  size_t rows;
};

// 24-bit pixels to 32-bit ones whose fourth byte is 0.
void WidenRows(const RowBlock& block);
// 32-bit pixels to 24-bit ones, their fourth byte dropped.
void NarrowRows(const RowBlock& block);

// The destination pixel value of each 8-bit source value.
class PixelLookup {
 public:
  uint32_t operator[](size_t value) const { return values_[value]; }
  void Set(size_t value, uint32_t pixel) {
    values_[value] = pixel;
    for (size_t k = 0; k < planes_.size(); ++k) planes_[k][value] = static_cast<uint8_t>(pixel >> (8 * k));
  }
  // Stores the pixel of each source byte of the block as `bytes` bytes (1
  // to 4), least significant first. Pixels stored in 4 bytes have a fourth
  // byte of 0, as every 32-bit pixel value has.
  void Rows(const RowBlock& block, int bytes) const;

 private:
  std::array<uint32_t, 256> values_{};
  // Byte k of every value, one table a byte, for the vector lookup.
  alignas(64) std::array<std::array<uint8_t, 256>, 3> planes_{};
};

}  // namespace gdi
