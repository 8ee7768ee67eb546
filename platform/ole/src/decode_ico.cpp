// ".ico" files: a directory of images, each a DIB whose height counts the
// colour rows and the 1-bit AND mask rows that follow them.
#include "image.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace ole {
namespace {

struct IcoEntry {
  uint32_t size;
  uint32_t offset;
};

// A 32-bit image whose alpha channel is used is drawn, like any icon here, by
// its mask and image alone: a fully transparent pixel becomes mask 1 and
// colour 0 (leaving what is below), every other pixel mask 0 (opaque, since
// nothing blends). An image whose alpha bytes are all 0 keeps its mask.
void MaskFromAlpha(IconImage& icon) {
  DibImage& color = icon.color;
  auto pixel = [&](int x, int y) { return &color.bits[static_cast<size_t>(y) * color.stride() + 4 * x]; };
  bool used = false;
  for (int y = 0; y < color.height && !used; ++y)
    for (int x = 0; x < color.width && !used; ++x) used = pixel(x, y)[3] != 0;
  if (!used) return;
  for (int y = 0; y < color.height; ++y) {
    for (int x = 0; x < color.width; ++x) {
      uint8_t& mask_byte = icon.mask.bits[static_cast<size_t>(y) * icon.mask.stride() + x / 8];
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      uint8_t* bgra = pixel(x, y);
      if (bgra[3] != 0) {
        mask_byte &= static_cast<uint8_t>(~bit);
      } else {
        mask_byte |= bit;
        std::fill_n(bgra, 4, uint8_t{0});
      }
    }
  }
}

// Large images (256 pixels) are stored as PNG files, which nothing here
// decodes; the file's other images still serve.
bool IsPng(std::span<const uint8_t> bytes) {
  constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

std::optional<IconImage> DecodeIcoImage(std::span<const uint8_t> dib) {
  auto header = ReadDibHeader(dib);
  if (!header || header->compression != BI_RGB || header->height <= 0 || header->height % 2) return std::nullopt;
  auto colors = ReadColorTable(dib, *header);
  if (!colors) return std::nullopt;
  const int rows = header->height / 2;
  size_t color_offset = header->header_size + colors->size() * 4;
  auto color = ReadDibPixels(dib.subspan(color_offset), *header, header->width, rows, header->bits_per_pixel, false);
  if (!color) return std::nullopt;
  color->colors = std::move(*colors);
  size_t mask_offset = color_offset + color->bits.size();
  if (mask_offset > dib.size()) return std::nullopt;
  auto mask = ReadDibPixels(dib.subspan(mask_offset), *header, header->width, rows, 1, false);
  if (!mask) return std::nullopt;
  mask->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  IconImage icon{std::move(*color), std::move(*mask)};
  if (icon.color.bits_per_pixel == 32) MaskFromAlpha(icon);
  return icon;
}

}  // namespace

std::optional<IconImage> DecodeIco(std::span<const uint8_t> file, int wanted_width) {
  ByteReader in(file);
  uint16_t reserved = in.U16();
  uint16_t type = in.U16();
  uint16_t count = in.U16();
  if (!in.ok() || reserved != 0 || type != 1 || count == 0) return std::nullopt;
  std::optional<IconImage> best;
  for (uint16_t i = 0; i < count; ++i) {
    in.Skip(8);  // width, height, colour count, reserved, planes, depth
    IcoEntry entry{in.U32(), in.U32()};
    if (!in.ok() || entry.offset > file.size() || entry.size > file.size() - entry.offset) return std::nullopt;
    auto bytes = file.subspan(entry.offset, entry.size);
    if (IsPng(bytes)) continue;
    auto image = DecodeIcoImage(bytes);
    if (!image) return std::nullopt;
    auto rank = [wanted_width](const IconImage& icon) {
      const int64_t width = icon.color.width;
      const int64_t nearness = wanted_width > 0 ? -std::abs(width - wanted_width) : 0;
      return std::tuple(nearness, width * icon.color.height, icon.color.bits_per_pixel);
    };
    if (!best || rank(*image) > rank(*best)) best = std::move(image);
  }
  return best;
}

}  // namespace ole
