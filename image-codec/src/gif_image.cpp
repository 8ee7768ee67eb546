// GIF streams read into 8-bit DIB sections, and 8-bit sections written as
// interlaced GIF87a.
#include "gif_lzw_encoder.h"

#include <gdi/gif_file.h>
#include <image_codec/formats.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace image_codec {
namespace {

// GIF stores its 16-bit sizes low byte first.
void PutU16(std::vector<uint8_t>* out, int value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

// Walks the blocks in stream order, so an extension's transparent index is set before the image
// behind it is read. Create comes first because ReadImage copies rows straight into the bitmap.
bool GifImage::Read(std::span<const uint8_t> data) {
  decoder_error_ = 0;
  gdi::ByteReader in(data);
  auto screen = gdi::ReadGifScreen(in);
  if (!screen || !Create(screen->width, screen->height, 8)) return false;
  for (;;) {
    const uint8_t block = in.U8();
    // A stream that runs out before its trailer ends here; without this test the loop could go on
    // with no input.
    if (!in.ok()) return false;
    switch (block) {
      case gdi::kGifExtension: {
        int transparent = transparent_index();
        if (!gdi::SkipGifExtension(in, &transparent)) return false;
        set_transparent_index(transparent);
        break;
      }
      case gdi::kGifImage:
        if (!ReadImage(in, screen->colors)) return false;
        break;
      case gdi::kGifTrailer: return true;
      default: break;  // stray bytes between blocks are passed over
    }
  }
}

bool GifImage::ReadImage(gdi::ByteReader& in, const std::vector<RGBQUAD>& global) {
  auto head = gdi::ReadGifImageHead(in);
  // Checked before the index buffer is allocated, since the descriptor's size need not match the
  // screen's. An image with no pixels gets past this point.
  if (!head || int64_t{head->width} * head->height > kMaxImagePixels) return false;
  // An image's own table takes precedence over the global one. With neither, the present colours
  // stay.
  const std::vector<RGBQUAD>& colors = head->colors.empty() ? global : head->colors;
  if (!colors.empty()) ApplyFileColors(colors);
  std::vector<uint8_t> indexes;
  try {
    indexes.resize(static_cast<size_t>(head->width) * head->height);
  } catch (const std::bad_alloc&) {
    decoder_error_ = kNoMemory;
    return false;
  }
  auto decoded = gdi::DecodeGifImageData(in, indexes);
  // Only a bad code size fails the image. Data that stops early still gives the pixels counted in
  // decoded.pixels, and these are copied below.
  if (decoded.status == gdi::GifLzwResult::Status::kBadCodeSize) {
    decoder_error_ = kBadCodeSize;
    return false;
  }
  // Rows land from the top of the bitmap whatever the image's position;
  // a row begun but not finished keeps what it got.
  const std::vector<int> rows = gdi::GifRowOrder(head->height, head->interlaced);
  const size_t row_bytes = std::min(head->width, width());
  // Row i of the data belongs at rows[i]. With 8 interlaced rows the order is 0, 4, 2, 6, 1, 3, 5,
  // 7, so the fourth row of data lands in row 6.
  for (size_t i = 0; head->width > 0 && i < rows.size(); ++i) {
    const size_t start = i * head->width;
    if (start >= decoded.pixels) break;
    // Not a break: in interlaced order a row beyond the bitmap can be followed by one inside it.
    if (rows[i] >= height()) continue;
    // The second bound cuts the last row of short data: at width 10 with 25 pixels decoded, the
    // third row starts at 20 and copies 5.
    std::memcpy(row(rows[i]), indexes.data() + start, std::min(row_bytes, decoded.pixels - start));
  }
  return true;
}

bool GifImage::Write(std::vector<uint8_t>* out) const {
  // The screen and the image descriptor hold sizes in 16 bits.
  constexpr int kMaxSide = 0xFFFF;
  if (bits_per_pixel() != 8 || !bits() || width() > kMaxSide || height() > kMaxSide) return false;
  const char signature[] = "GIF87a";
  // Six bytes, without the string's closing zero.
  out->insert(out->end(), signature, signature + 6);
  PutU16(out, width());
  PutU16(out, height());
  const bool has_table = !colors().empty();
  // With a table this is 0xF7: a global table is present, 8 bits per primary colour, and 2^(7+1) =
  // 256 entries, which matches the table of an 8-bit image.
  out->push_back(static_cast<uint8_t>((has_table ? 0x80 : 0) | 0x70 | 0x07));
  out->push_back(0);  // background
  out->push_back(0);  // aspect
  for (const RGBQUAD& c : colors()) {
    out->insert(out->end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
  }
  if (has_table && transparent_index() != -1) {
    // A graphic control block of 4 bytes: the flag for transparency, a delay of 0 and the
    // transparent index, then the block's end. It must stand before the image it applies to.
    out->insert(out->end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, static_cast<uint8_t>(transparent_index()), 0x00});
  }
  out->push_back(gdi::kGifImage);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, width());
  PutU16(out, height());
  out->push_back(0x40);  // interlaced, no local table
  GifLzwEncoder encoder(out);
  // Rows are fed in the order the interlace flag promises. The encoder carries its current string
  // from one row into the next, so Finish must follow the last row to write it out.
  for (int y : gdi::GifRowOrder(height(), true)) encoder.Add(std::span<const uint8_t>(row(y), width()));
  encoder.Finish();
  out->push_back(gdi::kGifTrailer);
  return true;
}

}  // namespace image_codec
