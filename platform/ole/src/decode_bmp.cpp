// ".bmp" files: a file header, then a DIB whose pixels start at the offset the
// file header gives.
#include "byte_reader.h"
#include "dib_reader.h"

#include <cstdlib>

namespace ole {

std::optional<DibImage> DecodeBmp(std::span<const uint8_t> file) {
  ByteReader in(file);
  uint16_t magic = in.U16();
  in.Skip(8);  // file size, reserved
  uint32_t bits_offset = in.U32();
  if (!in.ok() || magic != 0x4D42 || bits_offset > file.size()) return std::nullopt;
  auto dib = file.subspan(in.pos());
  auto header = ReadDibHeader(dib);
  if (!header || header->height == 0) return std::nullopt;
  auto colors = ReadColorTable(dib, *header);
  if (!colors) return std::nullopt;
  bool top_down = header->height < 0;
  int rows = static_cast<int>(std::llabs(static_cast<int64_t>(header->height)) & 0x7FFFFFFF);
  auto image = ReadDibPixels(file.subspan(bits_offset), *header, header->width, rows, header->bits_per_pixel,
                             top_down);
  if (!image) return std::nullopt;
  image->colors = std::move(*colors);
  return image;
}

}  // namespace ole
