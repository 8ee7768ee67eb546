#include "symbol_blit.h"

#include <algorithm>
#include <cstring>

#include <gdi/bitmap.h>
#include <gdi/byte_vectors.h>
#include <gdi/objects.h>

namespace fenric_vector {

IndexedPixels IndexedPixelsOf(HBITMAP bitmap) {
  DIBSECTION section{};
  if (GetObject(bitmap, sizeof section, &section) != static_cast<int>(sizeof section) ||
      section.dsBm.bmBitsPixel != 8 || section.dsBm.bmBits == nullptr) {
    return {};
  }
  return IndexedPixels{static_cast<uint8_t*>(section.dsBm.bmBits), section.dsBm.bmWidth, section.dsBm.bmHeight,
                       static_cast<size_t>(section.dsBm.bmWidthBytes)};
}

namespace {

// Copies the eight bytes at `from` that are not transparent to `to`, eight at a time.
void CopyOpaqueBytes(const uint8_t* from, uint8_t* to) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  uint64_t source, target;
  std::memcpy(&source, from, 8);
  std::memcpy(&target, to, 8);
  // Transparent bytes (255) become 0; the top bit of each byte of `opaque` is
  // then set exactly where that byte is not 0, with no carry between bytes.
  const uint64_t inverted = ~source;
  const uint64_t opaque = ((inverted & kLow7) + kLow7) | inverted;
  const uint64_t mask = ((opaque >> 7) & 0x0101010101010101u) * 0xFF;
  target = (source & mask) | (target & ~mask);
  std::memcpy(to, &target, 8);
}

// Copies the opaque bytes of `h` rows of `w` bytes, up to 64 of a row at a
// time through a mask of the bytes that are not transparent.
#if defined(__x86_64__)
ZN_BYTE_VECTORS void CopyOpaqueRows(const IndexedPixels& canvas, const IndexedPixels& sheet, int x, int y, int w, int h,
                                    int sx, int sy) {
  const __m512i transparent = _mm512_set1_epi8(static_cast<char>(kTransparentIndex));
  for (int row = 0; row < h; ++row) {
    const uint8_t* from = sheet.At(sx, sy + row);
    uint8_t* to = canvas.At(x, y + row);
    for (int col = 0; col < w; col += 64) {
      const int n = std::min(64, w - col);
      const __mmask64 bytes = n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
      const __m512i source = _mm512_maskz_loadu_epi8(bytes, from + col);
      _mm512_mask_storeu_epi8(to + col, _mm512_mask_cmpneq_epi8_mask(bytes, source, transparent), source);
    }
  }
}
#endif

}  // namespace

void BlitSymbol(const IndexedPixels& canvas, const IndexedPixels& sheet, int x, int y, int w, int h, int sx, int sy) {
  if (!canvas.bits || !sheet.bits) return;
  // Cut off whatever lies left of or above either bitmap, then right of or below.
  const int skip_x = std::max({0, -x, -sx});
  const int skip_y = std::max({0, -y, -sy});
  x += skip_x, sx += skip_x, w -= skip_x;
  y += skip_y, sy += skip_y, h -= skip_y;
  w = std::min({w, canvas.width - x, sheet.width - sx});
  h = std::min({h, canvas.height - y, sheet.height - sy});
#if defined(__x86_64__)
  if (gdi::HasByteVectors()) {
    CopyOpaqueRows(canvas, sheet, x, y, w, h, sx, sy);
    return;
  }
#endif
  for (int row = 0; row < h; ++row) {
    const uint8_t* from = sheet.At(sx, sy + row);
    uint8_t* to = canvas.At(x, y + row);
    int col = 0;
    for (; col + 8 <= w; col += 8) CopyOpaqueBytes(from + col, to + col);
    for (; col < w; ++col) {
      if (from[col] != kTransparentIndex) to[col] = from[col];
    }
  }
}

}  // namespace fenric_vector
