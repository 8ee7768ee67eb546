// Reading a DIB (info header, colour table, pixels) as BMP and ICO files hold it.
#pragma once

#include "image.h"

namespace ole {

inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiRle8 = 1;

struct DibHeader {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top-down
  int bits_per_pixel = 0;
  uint32_t compression = 0;
  uint32_t colors_used = 0;
};

// The info header at the start of `dib` (40 bytes or one of its longer
// versions). Refuses sizes, depths and compressions other than the supported ones.
std::optional<DibHeader> ReadDibHeader(std::span<const uint8_t> dib);

// The colour table that follows the header in `dib` (empty for 24 bits).
std::optional<std::vector<RGBQUAD>> ReadColorTable(std::span<const uint8_t> dib, const DibHeader& header);

// `rows` rows of pixels of `width` at `bits_per_pixel`, stored as `header`
// says (bottom-up unless `top_down`, uncompressed or BI_RLE8).
std::optional<DibImage> ReadDibPixels(std::span<const uint8_t> bits, const DibHeader& header, int width,
                                      int rows, int bits_per_pixel, bool top_down);

}  // namespace ole
