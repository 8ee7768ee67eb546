// BMP files through the drawing layer's reader, into a DIB section; and
// BMP files written from one.
#include <gdi/byte_reader.h>
#include <gdi/dib_file.h>
#include <image_codec/formats.h>

#include <cstring>

namespace image_codec {
namespace {

constexpr size_t kFileHeaderSize = 14;

// The low byte goes out first, whatever the byte order of the machine, as BMP files need; PutU32
// builds on this, so 0x12345678 becomes 78 56 34 12.
void PutU16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

template <typename T>
void PutBytes(std::vector<uint8_t>* out, const T* data, size_t size) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool BmpImage::Read(std::span<const uint8_t> data) {
  // Only uncompressed bottom-up files; the shared reader takes more.
  if (data.size() < kFileHeaderSize) return false;
  // ReadDibHeader gets the bytes after the file header. A negative height marks a top-down file,
  // so the test for a positive one turns it away along with an empty image.
  auto header = gdi::ReadDibHeader(data.subspan(kFileHeaderSize));
  if (!header || header->compression != BI_RGB || header->height <= 0) return false;
  auto image = gdi::DecodeBmp(data);
  if (!image || !Prepare(image->width, image->height, image->bits_per_pixel)) return false;
  // Colours go in before CreateSection, which copies them into the section it makes. They must
  // follow Prepare, which fixes the size of the table they are copied into.
  SetColors(image->colors);
  // The byte counts must agree before the copy, or memcpy would run past one of the two buffers.
  if (!CreateSection() || image->bits.size() != static_cast<size_t>(stride()) * height()) return false;
  std::memcpy(bits(), image->bits.data(), image->bits.size());
  return true;
}

bool BmpImage::Write(std::vector<uint8_t>* out) const {
  if (!bits()) return false;
  const BITMAPINFOHEADER header = [&] {
    BITMAPINFOHEADER h = Header();
    h.biClrImportant = h.biClrUsed;
    return h;
  }();
  const uint32_t table_bytes = static_cast<uint32_t>(colors().size() * sizeof(RGBQUAD));
  const uint32_t pixel_bytes = static_cast<uint32_t>(stride()) * height();
  // For 13 by 5 pixels at 8 bits the offset is 14 + 40 + 1024 = 1078; with rows of 16 bytes the
  // pixels take 80, so the file size is 1158.
  const uint32_t offset = kFileHeaderSize + sizeof(BITMAPINFOHEADER) + table_bytes;
  PutU16(out, 0x4D42);  // "BM"
  PutU32(out, offset + pixel_bytes);
  PutU32(out, 0);
  PutU32(out, offset);
  PutBytes(out, &header, sizeof(header));
  PutBytes(out, colors().data(), table_bytes);
  PutBytes(out, bits(), pixel_bytes);
  return true;
}

}  // namespace image_codec
