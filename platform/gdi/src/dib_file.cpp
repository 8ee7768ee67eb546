// ".bmp" files and the DIB parts shared with icon files, with BI_RLE8
// decompression; and DIB sections made from decoded images.
#include <gdi/byte_reader.h>
#include <gdi/dib_file.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gdi {
namespace {

constexpr uint16_t kBmpMagic = 0x4D42;  // "BM", little-endian

bool SupportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

// The sum is done in 64 bits so that the product cannot overflow before it is compared: 65535 by
// 65535 is 4294836225, too large for an int. Zero and negative sizes fail here as well.
bool SizeAllowed(int64_t width, int64_t rows) {
  return width > 0 && rows > 0 && width <= 65535 && rows <= 65535 && width * rows <= kMaxImagePixels;
}

// Runs of BI_RLE8 into bottom-up 8-bit rows. Pixels that fall outside the
// image are dropped; pixels never written stay index 0.
bool DecodeRle8(std::span<const uint8_t> bits, DibImage& image) {
  // Returns false when the data ends before an end-of-bitmap code and before y has passed the top
  // row.
  ByteReader in(bits);
  const int stride = image.stride();
  int x = 0;
  int y = 0;  // from the bottom row
  auto put = [&](uint8_t index) {
    // A run does not wrap to the next row: x goes on growing past the right edge, and an
    // end-of-line code is what sets it back to 0.
    if (x < image.width && y < image.height) image.bits[static_cast<size_t>(y) * stride + x] = index;
    ++x;
  };
  while (y < image.height) {
    uint8_t count = in.U8();
    uint8_t value = in.U8();
    if (!in.ok()) return false;
    // The bytes 3, 7 write index 7 three times. A count of 0 makes the second byte a code or the
    // length of a literal run.
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // move right and up
        x += in.U8();
        y += in.U8();
        if (!in.ok()) return false;
        break;
      default: {  // a literal run, padded to an even length
        auto literal = in.Bytes(value);
        if (!in.ok()) return false;
        for (uint8_t index : literal) put(index);
        // A literal run of 3 indices takes 4 bytes after its length; without the skip the pad byte
        // would be read as the next count.
        if (value & 1) in.Skip(1);
        if (!in.ok()) return false;
      }
    }
  }
  return true;
}

}  // namespace

// Accepts uncompressed images of the supported depths, and BI_RLE8 at 8 bits only. Width and
// height are returned unchecked, and the height may be negative or zero, so callers test them.
std::optional<DibHeader> ReadDibHeader(std::span<const uint8_t> dib) {
  ByteReader in(dib);
  DibHeader h;
  h.header_size = in.U32();
  h.width = in.I32();
  h.height = in.I32();
  uint16_t planes = in.U16();
  h.bits_per_pixel = in.U16();
  h.compression = in.U32();
  in.Skip(12);  // image size, resolution
  h.colors_used = in.U32();
  // The limit to dib.size() keeps the colour table's start, which is header_size, within the data.
  if (!in.ok() || h.header_size < 40 || h.header_size > dib.size() || planes != 1) return std::nullopt;
  if (!SupportedDepth(h.bits_per_pixel)) return std::nullopt;
  bool rle8 = h.compression == BI_RLE8 && h.bits_per_pixel == 8;
  if (h.compression != BI_RGB && !rle8) return std::nullopt;
  return h;
}

// Depths above 8 give an empty table, which is a success; nullopt means that the table is cut
// short.
std::optional<std::vector<RGBQUAD>> ReadColorTable(std::span<const uint8_t> dib, const DibHeader& header) {
  std::vector<RGBQUAD> colors;
  if (header.bits_per_pixel > 8) return colors;
  uint32_t full = 1u << header.bits_per_pixel;
  // A count of 0 or one too large for the depth means a full table: 4 bits with colors_used 0
  // reads 16 entries, 64 bytes.
  uint32_t count = header.colors_used == 0 || header.colors_used > full ? full : header.colors_used;
  ByteReader in(dib, header.header_size);
  auto table = in.Bytes(static_cast<size_t>(count) * 4);
  if (!in.ok()) return std::nullopt;
  colors.resize(count);
  std::memcpy(colors.data(), table.data(), table.size());
  return colors;
}

// Size and depth are parameters rather than taken from the header, so a caller can read bits laid
// out differently from what it states. The result is stored bottom-up whatever the source order.
std::optional<DibImage> ReadDibPixels(std::span<const uint8_t> bits, const DibHeader& header, int width, int rows,
                                      int bits_per_pixel, bool top_down) {
  if (!SizeAllowed(width, rows)) return std::nullopt;
  DibImage image;
  image.width = width;
  image.height = rows;
  image.bits_per_pixel = bits_per_pixel;
  const size_t stride = image.stride();
  image.bits.assign(stride * rows, 0);
  if (header.compression == BI_RLE8) {
    if (top_down || !DecodeRle8(bits, image)) return std::nullopt;
    return image;
  }
  if (bits.size() < stride * rows) return std::nullopt;
  for (int row = 0; row < rows; ++row) {
    // With 10 rows stored top-down, source row 0 goes to row 9.
    int target = top_down ? rows - 1 - row : row;
    std::memcpy(image.bits.data() + stride * target, bits.data() + stride * row, stride);
  }
  return image;
}

std::optional<DibImage> DecodeBmp(std::span<const uint8_t> file) {
  ByteReader in(file);
  uint16_t magic = in.U16();
  in.Skip(8);  // file size, reserved
  uint32_t bits_offset = in.U32();
  if (!in.ok() || magic != kBmpMagic || bits_offset > file.size()) return std::nullopt;
  // The header starts right after the 14 bytes just read, and the colour table is found relative
  // to it; the pixels are found from the start of the file.
  auto dib = file.subspan(in.pos());
  auto header = ReadDibHeader(dib);
  if (!header || header->height == 0) return std::nullopt;
  auto colors = ReadColorTable(dib, *header);
  if (!colors) return std::nullopt;
  bool top_down = header->height < 0;
  // The widening lets the lowest 32-bit height be negated; the mask then turns its 2147483648 into
  // 0, which SizeAllowed refuses.
  int rows = static_cast<int>(std::llabs(static_cast<int64_t>(header->height)) & 0x7FFFFFFF);
  auto image = ReadDibPixels(file.subspan(bits_offset), *header, header->width, rows, header->bits_per_pixel, top_down);
  if (!image) return std::nullopt;
  image->colors = std::move(*colors);
  return image;
}

HBITMAP CreateBitmapFromImage(const DibImage& image) {
  // BITMAPINFO declares a single colour, so this struct has room for the 256 that an 8-bit image
  // can have.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = image.width;
  // A positive height makes the section bottom-up, the same order as image.bits, so the rows are
  // copied in one block.
  info.header.biHeight = image.height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(image.bits_per_pixel);
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = static_cast<DWORD>(image.colors.size());
  if (!image.colors.empty()) {
    std::memcpy(info.colors, image.colors.data(), std::min<size_t>(image.colors.size(), 256) * sizeof(RGBQUAD));
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) std::memcpy(bits, image.bits.data(), image.bits.size());
  return bitmap;
}

}  // namespace gdi
