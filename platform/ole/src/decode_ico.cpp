// ".ico" files: a directory of images, each a DIB whose height counts the
// colour rows and the 1-bit AND mask rows that follow them.
#include "image.h"

namespace ole {
namespace {

struct IcoEntry {
  uint32_t size;
  uint32_t offset;
};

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
  return IconImage{std::move(*color), std::move(*mask)};
}

}  // namespace

std::optional<IconImage> DecodeIco(std::span<const uint8_t> file) {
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
    auto image = DecodeIcoImage(file.subspan(entry.offset, entry.size));
    if (!image) return std::nullopt;
    auto rank = [](const IconImage& icon) {
      return std::pair(static_cast<int64_t>(icon.color.width) * icon.color.height, icon.color.bits_per_pixel);
    };
    if (!best || rank(*image) > rank(*best)) best = std::move(image);
  }
  return best;
}

}  // namespace ole
