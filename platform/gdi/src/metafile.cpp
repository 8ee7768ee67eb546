// Metafile handles: the checked bytes of a metafile in the handle table.
#include <gdi/byte_reader.h>
#include <gdi/metafile.h>

#include "handle_table.h"

#include <algorithm>
#include <span>
#include <vector>

namespace gdi {
namespace {

template <DWORD Type>
struct Metafile : Object {
  static constexpr DWORD kType = Type;
  explicit Metafile(std::span<const uint8_t> data) : Object(kType), bytes(data.begin(), data.end()) {}
  const std::vector<uint8_t> bytes;
};
using EnhMetafile = Metafile<OBJ_ENHMETAFILE>;
using WindowsMetafile = Metafile<OBJ_METAFILE>;

constexpr uint32_t kFirstHeaderSize = 88;         // up to szlMillimeters
constexpr uint32_t kPixelFormatHeaderSize = 100;  // up to bOpenGL
constexpr uint16_t kMetaHeaderWords = 9;
// The header's type says whether the metafile was kept in memory or on disk;
// its version is that of the record format (the later one adds DIB records).
constexpr uint16_t kMetaInMemory = 1;
constexpr uint16_t kMetaOnDisk = 2;
constexpr uint16_t kMetaVersionPlain = 0x100;
constexpr uint16_t kMetaVersionDib = 0x300;

// Whether `count` items of `unit` bytes at `offset` end inside `limit` bytes.
bool Inside(uint64_t offset, uint64_t count, uint64_t unit, uint64_t limit) {
  return offset <= limit && count * unit <= limit - offset;
}

bool ValidEnhHeader(std::span<const uint8_t> data) {
  ByteReader in(data);
  const uint32_t type = in.U32();
  const uint32_t size = in.U32();
  in.Skip(32);  // rclBounds, rclFrame
  const uint32_t signature = in.U32();
  in.Skip(4);  // nVersion
  const uint32_t total = in.U32();
  in.Skip(8);  // nRecords, nHandles, sReserved
  const uint32_t description_length = in.U32();
  const uint32_t description_offset = in.U32();
  if (!in.ok() || type != EMR_HEADER || signature != ENHMETA_SIGNATURE) return false;
  if (size < kFirstHeaderSize || size % 4 != 0 || size > total || total > data.size()) return false;
  if (description_length && !Inside(description_offset, description_length, 2, size)) return false;
  if (size < kPixelFormatHeaderSize) return true;
  in.Skip(20);  // nPalEntries, szlDevice, szlMillimeters
  const uint32_t pixel_format_size = in.U32();
  const uint32_t pixel_format_offset = in.U32();
  return in.ok() && (!pixel_format_size || Inside(pixel_format_offset, pixel_format_size, 1, size));
}

// The header record's size; only called on bytes ValidEnhHeader accepted.
uint32_t EnhHeaderSize(const EnhMetafile& metafile) { return ByteReader(metafile.bytes, 4).U32(); }

bool ValidMetaHeader(std::span<const uint8_t> data) {
  ByteReader in(data);
  const uint16_t type = in.U16();
  const uint16_t header_words = in.U16();
  const uint16_t version = in.U16();
  const uint32_t total_words = in.U32();
  return in.ok() && (type == kMetaInMemory || type == kMetaOnDisk) && header_words == kMetaHeaderWords &&
         (version == kMetaVersionPlain || version == kMetaVersionDib) && total_words >= kMetaHeaderWords &&
         Inside(0, total_words, 2, data.size());
}

template <class T>
BOOL Delete(uint32_t handle) {
  return Find<T>(handle) && RemoveObject(handle) ? TRUE : FALSE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bytes) {
  if (!bytes) return 0;
  std::span<const uint8_t> data(bytes, size);
  if (!ValidEnhHeader(data)) return 0;
  const uint32_t total = ByteReader(data, 48).U32();
  return Add(std::make_shared<EnhMetafile>(data.first(total)));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE handle, UINT size, ENHMETAHEADER* header) {
  auto metafile = Find<EnhMetafile>(handle);
  if (!metafile) return 0;
  const uint32_t header_size = EnhHeaderSize(*metafile);
  if (!header) return header_size;
  const UINT copied = std::min(size, header_size);
  std::copy_n(metafile->bytes.data(), copied, reinterpret_cast<uint8_t*>(header));
  return copied;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) { return Delete<EnhMetafile>(metafile); }

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes) {
  if (!bytes) return 0;
  std::span<const uint8_t> data(bytes, size);
  if (!ValidMetaHeader(data)) return 0;
  const uint32_t total_words = ByteReader(data, 6).U32();
  return Add(std::make_shared<WindowsMetafile>(data.first(size_t{total_words} * 2)));
}

BOOL DeleteMetaFile(HMETAFILE metafile) { return Delete<WindowsMetafile>(metafile); }
