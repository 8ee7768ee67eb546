// Device-independent images as BMP and ICO files hold them, decoded with
// every read inside the bytes given: anything truncated, inconsistent or
// larger than kMaxImagePixels is refused (nullopt).
#pragma once

#include <gdi/bitmap.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr DWORD BI_RLE8 = 1;

namespace gdi {

inline constexpr int64_t kMaxImagePixels = 64LL * 1024 * 1024;

// An image laid out as a DIB: rows bottom-up, each padded to 4 bytes.
struct DibImage {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;       // 1, 4, 8, 24 or 32
  std::vector<RGBQUAD> colors;  // for 1, 4 and 8 bits
  std::vector<uint8_t> bits;

  static int Stride(int width, int bits_per_pixel) { return ((width * bits_per_pixel + 31) / 32) * 4; }
  int stride() const { return Stride(width, bits_per_pixel); }
};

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
std::optional<DibImage> ReadDibPixels(std::span<const uint8_t> bits, const DibHeader& header, int width, int rows,
                                      int bits_per_pixel, bool top_down);

// A ".bmp" file: 1, 4, 8, 24 or 32 bits, BI_RGB, or 8 bits BI_RLE8.
std::optional<DibImage> DecodeBmp(std::span<const uint8_t> file);

// A DIB section holding `image`; 0 when it is refused.
HBITMAP CreateBitmapFromImage(const DibImage& image);

}  // namespace gdi
