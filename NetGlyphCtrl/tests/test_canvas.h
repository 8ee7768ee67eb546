// Drawing surfaces and icons for the overlay control's picture tests: a
// 32-bit canvas with a memory DC, filled with one colour, that can be saved
// as a PPM picture under the build's artifacts folder; and icons of one
// colour whose top-left quarter the mask can leave transparent.
#pragma once

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <zn_testing/gdi_handles.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace net_glyph_test {

inline constexpr COLORREF kGrey = 0x808080;

class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = kGrey) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_.reset(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
    dc_.reset(CreateCompatibleDC(0));
    old_ = SelectObject(dc_.get(), bitmap_.get());
    gdi::ScopedObject brush(CreateSolidBrush(fill));
    RECT all{0, 0, width, height};
    FillRect(dc_.get(), &all, static_cast<HBRUSH>(brush.get()));
  }
  ~Canvas() { SelectObject(dc_.get(), old_); }

  HDC dc() const { return dc_.get(); }
  // As 0x00BBGGRR, like a COLORREF.
  COLORREF Pixel(int x, int y) const {
    const auto* p = static_cast<const uint8_t*>(bits_) + (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
    return RGB(p[2], p[1], p[0]);
  }
  int Count(COLORREF color) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += Pixel(x, y) == color;
    return n;
  }
  void Save(const std::string& name) const {
    std::filesystem::create_directories(ARTIFACTS_DIR);
    FILE* f = std::fopen((std::string(ARTIFACTS_DIR) + "/" + name + ".ppm").c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width_, height_);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const COLORREF c = Pixel(x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8 & 0xFF),
                                      static_cast<unsigned char>(c >> 16 & 0xFF)};
        std::fwrite(rgb, 1, 3, f);
      }
    }
    std::fclose(f);
  }

 private:
  int width_;
  int height_;
  void* bits_ = nullptr;
  gdi::ScopedObject bitmap_;
  gdi::ScopedDC dc_;
  HGDIOBJ old_ = 0;
};

// A `size` x `size` icon of one colour; with `clear_corner` its mask leaves
// the top-left quarter transparent.
inline HICON MakeIcon(int size, COLORREF color, bool clear_corner = false) {
  const int row_bytes = (size + 15) / 16 * 2;
  std::vector<uint8_t> mask_bits(static_cast<size_t>(row_bytes) * size, 0);
  for (int y = 0; clear_corner && y < size / 2; ++y)
    for (int x = 0; x < size / 2; ++x) mask_bits[y * row_bytes + x / 8] |= 0x80 >> (x % 8);
  gdi::ScopedObject mask(CreateBitmap(size, size, 1, 1, mask_bits.data()));
  void* bits = nullptr;
  gdi::ScopedObject image(zn_testing::MakeRgbSection(size, size, &bits));
  const int stride = (size * 3 + 3) / 4 * 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = static_cast<uint8_t*>(bits) + y * stride + x * 3;
      p[0] = color >> 16 & 0xFF;
      p[1] = color >> 8 & 0xFF;
      p[2] = color & 0xFF;
    }
  }
  ICONINFO info{TRUE, 0, 0, static_cast<HBITMAP>(mask.get()), static_cast<HBITMAP>(image.get())};
  return CreateIconIndirect(&info);
}

}  // namespace net_glyph_test
