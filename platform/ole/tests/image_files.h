// Picture files written by ImageMagick from a test pattern we know pixel by pixel.
#pragma once

#include "image.h"

#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ole_test {

// `colors` distinct colours in runs of three along each row, shifting by five per row.
inline COLORREF PatternColor(int x, int y, int colors) {
  int i = (x / 3 + y * 5) % colors;
  return RGB(static_cast<BYTE>(i * 37 + 5), static_cast<BYTE>(i * 71 + 9), static_cast<BYTE>(255 - i * 11));
}

inline std::filesystem::path WritePattern(const std::filesystem::path& dir, int width, int height, int colors) {
  auto path = dir / "pattern.ppm";
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      COLORREF c = PatternColor(x, y, colors);
      out.put(static_cast<char>(c & 0xFF)).put(static_cast<char>((c >> 8) & 0xFF)).put(static_cast<char>(c >> 16));
    }
  }
  return path;
}

// Runs ImageMagick's convert on the pattern and returns the file it wrote.
inline std::vector<uint8_t> Convert(const std::filesystem::path& dir, int width, int height, int colors,
                                    const std::string& options, const std::string& target) {
  auto source = WritePattern(dir, width, height, colors);
  auto out = dir / "out.bin";
  zn_testing::RunCommand("/usr/bin/convert '" + source.string() + "' " + options + " " + target + ":'" + out.string() +
                         "'");
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colour of pixel (x, y), counted from the top.
inline COLORREF PixelAt(const ole::DibImage& image, int x, int y) {
  const uint8_t* row = image.bits.data() + static_cast<size_t>(image.stride()) * (image.height - 1 - y);
  if (image.bits_per_pixel >= 24) {
    const uint8_t* p = row + x * (image.bits_per_pixel / 8);
    return RGB(p[2], p[1], p[0]);
  }
  int bit = x * image.bits_per_pixel;
  int index = (row[bit / 8] >> (8 - image.bits_per_pixel - bit % 8)) & ((1 << image.bits_per_pixel) - 1);
  const RGBQUAD& q = image.colors.at(index);
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

}  // namespace ole_test
