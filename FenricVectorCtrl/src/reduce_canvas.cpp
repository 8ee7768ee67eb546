#include "reduce_canvas.h"

void ReductionTables::Build(const COLORREF* palette) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const COLORREF c = palette[i];
    const uint8_t blue = static_cast<uint8_t>(c >> 16);
    const uint8_t green = static_cast<uint8_t>(c >> 8);
    const uint8_t red = static_cast<uint8_t>(c);
    entries_[i] = Entry{{blue, green, red},
                        {static_cast<uint8_t>(blue >> 3), static_cast<uint8_t>(green >> 3),
                         static_cast<uint8_t>(red >> 3)}};
  }
}

void ReductionTables::Reduce(const uint8_t* canvas, size_t canvasStride, uint8_t* out, size_t outStride,
                             int outWidth, int outHeight) const {
  for (int r = 0; r < outHeight; ++r) {
    const uint8_t* bottom = canvas + canvasStride * (3 * static_cast<size_t>(r));
    const uint8_t* middle = bottom + canvasStride;
    const uint8_t* top = middle + canvasStride;
    uint8_t* pixel = out + outStride * static_cast<size_t>(r);
    for (int c = 0; c < outWidth; ++c, pixel += 3) {
      const size_t x = 3 * static_cast<size_t>(c);
      const uint8_t k = bottom[x];
      const bool uniform = bottom[x + 1] == k && bottom[x + 2] == k && middle[x] == k && middle[x + 1] == k &&
                           middle[x + 2] == k && top[x] == k && top[x + 1] == k && top[x + 2] == k;
      if (uniform) {
        const Entry& e = entries_[k];
        pixel[0] = e.exact[0];
        pixel[1] = e.exact[1];
        pixel[2] = e.exact[2];
        continue;
      }
      // The top-right pixel (top[x + 2]) is left out of the sum.
      const uint8_t indexes[8] = {bottom[x], bottom[x + 1], bottom[x + 2], middle[x],
                                  middle[x + 1], middle[x + 2], top[x], top[x + 1]};
      unsigned sum[3] = {0, 0, 0};
      for (uint8_t index : indexes) {
        const Entry& e = entries_[index];
        sum[0] += e.eighth[0];
        sum[1] += e.eighth[1];
        sum[2] += e.eighth[2];
      }
      pixel[0] = static_cast<uint8_t>(sum[0]);
      pixel[1] = static_cast<uint8_t>(sum[1]);
      pixel[2] = static_cast<uint8_t>(sum[2]);
    }
  }
}
