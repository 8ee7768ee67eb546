// A view of a bitmap's pixels and the rules that turn colours into pixel
// values: indexed surfaces take the first colour-table entry equal to the
// colour or else the nearest one; 16-bit surfaces are 5-5-5; 24- and 32-bit
// surfaces store blue, green, red.
#pragma once

#include <gdi/bitmap.h>

#include <cstring>

namespace gdi {

struct Surface {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int bpp = 0;
  int stride = 0;
  const RGBQUAD* colors = nullptr;  // the colour table of an indexed surface
  int color_count = 0;

  uint8_t* Row(int y) const { return bits + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride); }
  uint32_t Get(int x, int y) const;
  void Set(int x, int y, uint32_t value) const;
  bool Indexed() const { return bpp <= 8; }
  // The bits raster operations act on: 5-5-5 for 16 bits, no alpha byte for 32.
  uint32_t Mask() const { return bpp == 32 ? 0xFFFFFFu : bpp == 16 ? 0x7FFFu : (1u << bpp) - 1; }
};

// Callers keep a row under 2^30 bytes, so the result fits.
inline int StrideFor(int width, int bpp) { return static_cast<int>(((int64_t{width} * bpp + 31) / 32) * 4); }

uint32_t ColorToPixel(const Surface& surface, COLORREF color);
COLORREF PixelToColor(const Surface& surface, uint32_t pixel);
// The index of the first entry equal to `color`, else of the nearest entry.
int NearestIndex(const RGBQUAD* colors, int count, COLORREF color);
bool SameColorTable(const Surface& a, const Surface& b);

inline uint32_t Surface::Get(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
    case 24: return static_cast<uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v & 0xFFFFFFu;
    }
  }
}

inline void Surface::Set(int x, int y, uint32_t value) const {
  uint8_t* row = Row(y);
  switch (bpp) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>((value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0xF))
                  : static_cast<uint8_t>((b & 0x0F) | ((value & 0xF) << 4));
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(value); break;
    case 16:
      row[2 * x] = static_cast<uint8_t>(value);
      row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<uint8_t>(value);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      break;
    default: {
      const uint32_t v = value & 0xFFFFFFu;
      std::memcpy(row + 4 * x, &v, 4);
    }
  }
}

}  // namespace gdi
