// Decoders of picture files into device-independent images. Every decoder
// reads only inside the bytes it is given and refuses (nullopt) anything
// truncated, inconsistent or larger than kMaxImagePixels.
#pragma once

#include <gdi/bitmap.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ole {

inline constexpr int64_t kMaxImagePixels = 64LL * 1024 * 1024;

// An image laid out as a DIB: rows bottom-up, each padded to 4 bytes.
struct DibImage {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;        // 1, 4, 8, 24 or 32
  std::vector<RGBQUAD> colors;   // for 1, 4 and 8 bits
  std::vector<uint8_t> bits;

  static int Stride(int width, int bits_per_pixel) { return ((width * bits_per_pixel + 31) / 32) * 4; }
  int stride() const { return Stride(width, bits_per_pixel); }
};

// An icon image: the colour image and its 1-bit AND mask of the same size.
struct IconImage {
  DibImage color;
  DibImage mask;
};

// A ".bmp" file: 1, 4, 8, 24 or 32 bits, BI_RGB, or 8 bits BI_RLE8.
std::optional<DibImage> DecodeBmp(std::span<const uint8_t> file);
// The first image of a ".gif" file, on its logical screen, as 8 bits.
std::optional<DibImage> DecodeGif(std::span<const uint8_t> file);
// The largest (then deepest) image of a ".ico" file.
std::optional<IconImage> DecodeIco(std::span<const uint8_t> file);

// A DIB section holding `image`; 0 when the drawing layer refuses it.
HBITMAP CreateBitmapFromImage(const DibImage& image);

}  // namespace ole
