// Helpers for the drawing-layer tests: making sections and reading their
// pixels with a reader written apart from the rasteriser's own.
#pragma once

#include <gdi/gdi.h>
#include <gdi/scoped.h>

#include <gtest/gtest.h>

#include <vector>

namespace gdi_test {

struct Dib {
  HBITMAP bitmap = 0;
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int bpp = 0;

  int Stride() const { return ((width * bpp + 31) / 32) * 4; }
  // The pixel value at (x, y), y counted from the top; rows are stored bottom-up.
  uint32_t At(int x, int y) const {
    const uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(Stride());
    switch (bpp) {
      case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
      case 4: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
      case 8: return row[x];
      case 16: return row[2 * x] | (row[2 * x + 1] << 8);
      case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
      default: return (row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16)) & 0xFFFFFFu;
    }
  }
};

// A 24- or 32-bit value for an RGB colour as stored (blue in the low byte).
constexpr uint32_t Bgr(BYTE r, BYTE g, BYTE b) { return b | (g << 8) | (r << 16); }

inline Dib MakeDib(int width, int height, int bpp, const std::vector<RGBQUAD>& colors = {}) {
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = width;
  bmi->bmiHeader.biHeight = height;
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
  bmi->bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) bmi->bmiColors[i] = colors[i];
  Dib dib{0, nullptr, width, height, bpp};
  void* bits = nullptr;
  dib.bitmap = CreateDIBSection(0, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  dib.bits = static_cast<uint8_t*>(bits);
  return dib;
}

// Fills a rectangle with a solid colour.
inline void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  const gdi::ScopedObject brush(CreateSolidBrush(color));
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush.get());
}

// A memory DC with a new section selected; both go when it does.
struct Canvas {
  Dib dib;
  gdi::ScopedObject bitmap;
  gdi::ScopedDC owned_dc;
  HDC dc;
  gdi::ScopedSelection selected;

  Canvas(int width, int height, int bpp, const std::vector<RGBQUAD>& colors = {})
      : dib(MakeDib(width, height, bpp, colors)),
        bitmap(dib.bitmap),
        owned_dc(CreateCompatibleDC(0)),
        dc(owned_dc.get()),
        selected(dc, dib.bitmap) {}

  uint32_t At(int x, int y) const { return dib.At(x, y); }
  // Every pixel as a row-major grid, y from the top.
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < dib.height; ++y)
      for (int x = 0; x < dib.width; ++x) out.push_back(dib.At(x, y));
    return out;
  }
};

inline RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// A grey-ramp palette: entry i is (i, i, i), so a grey's index is its level.
inline std::vector<RGBQUAD> GreyRamp() {
  std::vector<RGBQUAD> colors;
  for (int i = 0; i < 256; ++i)
    colors.push_back(Quad(static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i)));
  return colors;
}

inline COLORREF Grey(int level) {
  return RGB(static_cast<BYTE>(level), static_cast<BYTE>(level), static_cast<BYTE>(level));
}

// Draws with `draw(canvas, left, top)` (the canvas showing the drawing from
// (left, top) on) once on a 96 x 96, 8-bit grey canvas from (0, 0), then on
// `size` x `size` canvases at every column offset (rows spread over the large
// canvas and beyond it), and checks each small canvas holds the pixels of the
// large one it covers. Returns the large canvas's pixels.
template <typename Draw>
std::vector<uint32_t> ExpectEveryCropMatches(Draw draw, int size) {
  Canvas whole(96, 96, 8, GreyRamp());
  draw(whole, 0, 0);
  for (int left = -12; left < 72; ++left) {
    const int top = (left * 37) % 84 - 12;
    Canvas part(size, size, 8, GreyRamp());
    draw(part, left, top);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int wx = left + x, wy = top + y;
        if (wx < 0 || wy < 0 || wx >= 96 || wy >= 96) continue;
        if (part.At(x, y) != whole.At(wx, wy)) {
          ADD_FAILURE() << "pixel " << wx << "," << wy << " differs seen from " << left << "," << top;
          return whole.Pixels();
        }
      }
    }
  }
  return whole.Pixels();
}

}  // namespace gdi_test
