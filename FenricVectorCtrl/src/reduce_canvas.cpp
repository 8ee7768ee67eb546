#include "reduce_canvas.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace fenric_vector {

void ReductionTables::Build(const COLORREF* palette) {
  for (size_t i = 0; i < exact_.size(); ++i) {
    const uint32_t blue = (palette[i] >> 16) & 0xFF;
    const uint32_t green = (palette[i] >> 8) & 0xFF;
    const uint32_t red = palette[i] & 0xFF;
    exact_[i] = blue | green << 8 | red << 16;
    eighth_[i] = blue >> 3 | (green >> 3) << 8 | (red >> 3) << 16;
  }
}

namespace {

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

constexpr uint64_t kEveryByte = 0x0101010101010101u;

// Zero exactly when the 24 bytes (eight blocks' columns) of the three rows at
// `x` all hold `k`.
uint64_t TwentyFourDiffer(const uint8_t* bottom, const uint8_t* middle, const uint8_t* top, uint8_t k) {
  const uint64_t want = kEveryByte * k;
  uint64_t differ = 0;
  for (const uint8_t* row : {bottom, middle, top}) {
    for (size_t word = 0; word < 3; ++word) {
      uint64_t bytes;
      std::memcpy(&bytes, row + 8 * word, 8);
      differ |= bytes ^ want;
    }
  }
  return differ;
}

// Stores eight pixels of the 3-byte `value`: 24 bytes in three words.
void StoreEight(uint8_t* pixels, uint64_t value) {
  const uint64_t words[3] = {value | value << 24 | value << 48, value >> 16 | value << 8 | value << 32 | value << 56,
                             value >> 8 | value << 16 | value << 40};
  std::memcpy(pixels, words, sizeof words);
}

void Store(uint8_t* pixel, uint32_t value) {
  pixel[0] = static_cast<uint8_t>(value);
  pixel[1] = static_cast<uint8_t>(value >> 8);
  pixel[2] = static_cast<uint8_t>(value >> 16);
}

}  // namespace

[[gnu::always_inline]] inline void ReductionTables::ReduceBlock(const uint8_t* bottom, const uint8_t* middle,
                                                                const uint8_t* top, size_t x, uint8_t* row) const {
  const uint8_t k = bottom[x];
  const unsigned differing = (bottom[x + 1] ^ k) | (bottom[x + 2] ^ k) | (middle[x] ^ k) | (middle[x + 1] ^ k) |
                             (middle[x + 2] ^ k) | (top[x] ^ k) | (top[x + 1] ^ k) | (top[x + 2] ^ k);
  // The top-right pixel (top[x + 2]) is left out of the sum.
  Store(row + x, differing == 0
                     ? exact_[k]
                     : eighth_[k] + eighth_[bottom[x + 1]] + eighth_[bottom[x + 2]] + eighth_[middle[x]] +
                           eighth_[middle[x + 1]] + eighth_[middle[x + 2]] + eighth_[top[x]] + eighth_[top[x + 1]]);
}

void ReductionTables::Reduce(const uint8_t* canvas, size_t canvas_stride, uint8_t* out, size_t out_stride,
                             int out_width, int out_height) const {
  // Eight pixels whose blocks are all one index (most of a map: land, sea,
  // the inside of areas) are checked and stored a word at a time.
  constexpr int kGroup = 8;
  for (int r = 0; r < out_height; ++r) {
    const uint8_t* bottom = canvas + canvas_stride * (3 * static_cast<size_t>(r));
    const uint8_t* middle = bottom + canvas_stride;
    const uint8_t* top = middle + canvas_stride;
    uint8_t* row = out + out_stride * static_cast<size_t>(r);
    for (int c = 0; c < out_width; c += kGroup) {
      const size_t x = 3 * static_cast<size_t>(c);
      if (c + kGroup <= out_width && TwentyFourDiffer(bottom + x, middle + x, top + x, bottom[x]) == 0) {
        StoreEight(row + x, exact_[bottom[x]]);
        continue;
      }
      for (int i = c; i < std::min(c + kGroup, out_width); ++i)
        ReduceBlock(bottom, middle, top, 3 * static_cast<size_t>(i), row);
    }
  }
}

}  // namespace fenric_vector
