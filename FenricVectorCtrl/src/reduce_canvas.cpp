#include "reduce_canvas.h"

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

// Zero exactly when the 12 bytes (four blocks' columns) at `row` all hold `k`.
uint64_t TwelveDiffer(const uint8_t* row, uint8_t k) {
  uint64_t head;
  uint32_t tail;
  std::memcpy(&head, row, 8);
  std::memcpy(&tail, row + 8, 4);
  return (head ^ 0x0101010101010101u * k) | (tail ^ 0x01010101u * k);
}

void Store(uint8_t* pixel, uint32_t value) {
  pixel[0] = static_cast<uint8_t>(value);
  pixel[1] = static_cast<uint8_t>(value >> 8);
  pixel[2] = static_cast<uint8_t>(value >> 16);
}

}  // namespace

void ReductionTables::Reduce(const uint8_t* canvas, size_t canvas_stride, uint8_t* out, size_t out_stride,
                             int out_width, int out_height) const {
  // Four pixels whose blocks are all one index (most of a map: land, sea,
  // the inside of areas) are copied at once.
  constexpr int kGroup = 4;
  for (int r = 0; r < out_height; ++r) {
    const uint8_t* bottom = canvas + canvas_stride * (3 * static_cast<size_t>(r));
    const uint8_t* middle = bottom + canvas_stride;
    const uint8_t* top = middle + canvas_stride;
    uint8_t* row = out + out_stride * static_cast<size_t>(r);
    for (int c = 0; c < out_width;) {
      const size_t x = 3 * static_cast<size_t>(c);
      const uint8_t k = bottom[x];
      if (c + kGroup <= out_width &&
          (TwelveDiffer(bottom + x, k) | TwelveDiffer(middle + x, k) | TwelveDiffer(top + x, k)) == 0) {
        for (int i = 0; i < kGroup; ++i) Store(row + 3 * static_cast<size_t>(c + i), exact_[k]);
        c += kGroup;
        continue;
      }
      const unsigned differing = (bottom[x + 1] ^ k) | (bottom[x + 2] ^ k) | (middle[x] ^ k) | (middle[x + 1] ^ k) |
                                 (middle[x + 2] ^ k) | (top[x] ^ k) | (top[x + 1] ^ k) | (top[x + 2] ^ k);
      // The top-right pixel (top[x + 2]) is left out of the sum.
      Store(row + x, differing == 0
                         ? exact_[k]
                         : eighth_[k] + eighth_[bottom[x + 1]] + eighth_[bottom[x + 2]] + eighth_[middle[x]] +
                               eighth_[middle[x + 1]] + eighth_[middle[x + 2]] + eighth_[top[x]] + eighth_[top[x + 1]]);
      ++c;
    }
  }
}

}  // namespace fenric_vector
