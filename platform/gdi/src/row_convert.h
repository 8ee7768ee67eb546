// Row kernels of one-to-one copies: a run of pixels of one row converted
// between the two true-colour layouts (24 and 32 bits hold the same pixel
// values), or an 8-bit row looked up in a table of destination pixels. Each
// kernel takes vector instructions where the processor has them and gives
// the same bytes as its plain loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gdi {

// `n` 24-bit pixels to 32-bit ones whose fourth byte is 0.
void WidenRow(const uint8_t* from, uint8_t* to, size_t n);
// `n` 32-bit pixels to 24-bit ones, their fourth byte dropped.
void NarrowRow(const uint8_t* from, uint8_t* to, size_t n);

// The destination pixel value of each 8-bit source value.
class PixelLookup {
 public:
  uint32_t operator[](size_t value) const { return values_[value]; }
  void Set(size_t value, uint32_t pixel) {
    values_[value] = pixel;
    for (size_t k = 0; k < planes_.size(); ++k) planes_[k][value] = static_cast<uint8_t>(pixel >> (8 * k));
  }
  // Stores the pixel of each of `n` source bytes as `bytes` bytes (1 to 4),
  // least significant first. Pixels stored in 4 bytes have a fourth byte of
  // 0, as every 32-bit pixel value has.
  void Row(const uint8_t* from, uint8_t* to, size_t n, int bytes) const;

 private:
  std::array<uint32_t, 256> values_{};
  // Byte k of every value, one table a byte, for the vector lookup.
  alignas(64) std::array<std::array<uint8_t, 256>, 3> planes_{};
};

}  // namespace gdi
