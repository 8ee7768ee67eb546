/*
 * Builds an icon or cursor from a character grid: '.' is transparent, 'o' white and any other
 * character black.
 */
#include <map_window/pixel_art.h>

#include <gdi/bitmap.h>
#include <gdi/icon.h>
#include <gdi/scoped.h>

#include <cstdint>

namespace map_window {

HICON IconOfArt(const PixelArt& art, BOOL is_icon) {
  constexpr int kMaskStride = kPixelArtSize / 8;  // 1 bit per pixel, rows padded to 2 bytes
  std::array<uint8_t, kMaskStride * kPixelArtSize> mask{};
  std::array<uint32_t, kPixelArtSize * kPixelArtSize> colour{};
  for (int y = 0; y < kPixelArtSize; ++y) {
    for (int x = 0; x < kPixelArtSize; ++x) {
      const char pixel = art[y][x];
      // The leftmost pixel is the high bit of its byte: x = 10 sets 0x20 in byte 1 of the row.
      if (pixel == '.') mask[y * kMaskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      colour[y * kPixelArtSize + x] = pixel == 'o' ? 0x00FFFFFF : 0;
    }
  }
  const gdi::ScopedObject mask_bitmap(CreateBitmap(kPixelArtSize, kPixelArtSize, 1, 1, mask.data()));
  const gdi::ScopedObject colour_bitmap(CreateBitmap(kPixelArtSize, kPixelArtSize, 1, 32, colour.data()));
  const ICONINFO info{is_icon, kPixelArtSize / 2, kPixelArtSize / 2, mask_bitmap.get(), colour_bitmap.get()};
  // CreateIconIndirect copies both bitmaps, so the scoped originals can be deleted on return.
  return CreateIconIndirect(&info);
}

}  // namespace map_window
