/*
 * Converts an entry header to and from its 48-byte disk form, and on loading rejects lengths that
 * contradict each other.
 */
#include "cache_layout.h"

namespace cache {

void EntryHeader::Store(uint8_t* p) const {
  // Bytes 34-35 and 44-47 belong to no field, so they reach the disk as zeros.
  std::memset(p, 0, kEntryHeaderSize);
  StoreDate(p, dates.expire);
  StoreDate(p + 8, dates.check);
  StoreDate(p + 16, dates.access);
  StoreDate(p + 24, dates.modified);
  StoreLE16(p + 32, key_length);
  StoreLE32(p + 36, payload_length);
  StoreLE32(p + 40, body_offset);
}

std::optional<EntryHeader> EntryHeader::Load(const uint8_t* p) {
  EntryHeader h;
  h.dates = {LoadDate(p), LoadDate(p + 8), LoadDate(p + 16), LoadDate(p + 24)};
  h.key_length = LoadLE16(p + 32);
  h.payload_length = LoadLE32(p + 36);
  h.body_offset = LoadLE32(p + 40);
  // Signed 64-bit, so adding a payload length near 2^32 cannot wrap past the size check.
  const int64_t prefix = int64_t{kEntryHeaderSize} + h.key_length;
  if (h.key_length < kMinKeyLength || h.key_length > kMaxKeyLength) return std::nullopt;
  if (prefix + h.payload_length > kMaxRecordSize) return std::nullopt;
  // With a 20-byte key and a payload of 100, offsets 68 to 168 pass; header_length() and
  // body_length() then cannot underflow.
  if (h.body_offset < prefix || h.body_offset - prefix > h.payload_length) return std::nullopt;
  return h;
}

}  // namespace cache
