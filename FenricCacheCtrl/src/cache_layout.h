// The on-disk layout of the disk cache: sizes of the property, index and data
// files, the block record and the entry header, little-endian field access,
// and the range checks every value read from the files passes before use.
#pragma once

#include <base/types.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace cache {

inline constexpr int kPartitionCount = 11;
inline constexpr int kFilesPerPartition = 1000;
inline constexpr int kBucketCount = 1001;
inline constexpr uint32_t kBlockCount = 64533;
inline constexpr uint32_t kBlockSize = 2048;
inline constexpr uint32_t kIndexHeaderSize = 2 + 2 * kBucketCount;
inline constexpr uint32_t kIndexFileSize = kIndexHeaderSize + 8 * kBlockCount;
inline constexpr int64_t kPairFixedSize = int64_t{kIndexFileSize} + kBlockSize;
inline constexpr int64_t kMaxDataFileSize = int64_t{kBlockCount + 1} * kBlockSize;
inline constexpr int64_t kPropertyFileSize = 32;
// The property file's length while a store holds the folder: the record and a
// mark of 8 zero bytes.
inline constexpr int64_t kPropertyHeldSize = 40;
// The most the pair files of one folder can take: what bounds every size read
// from the property file.
inline constexpr int64_t kMaxFolderSize =
    int64_t{kPartitionCount} * kFilesPerPartition * (kIndexFileSize + kMaxDataFileSize);
inline constexpr uint32_t kEntryHeaderSize = 48;
// The four dates at the start of the entry header.
inline constexpr uint32_t kEntryDatesSize = 32;
// The first block holds the entry header and the whole coded key.
inline constexpr uint32_t kMaxKeyLength = kBlockSize - kEntryHeaderSize;
// The partition reads the key's ninth byte from the end.
inline constexpr uint32_t kMinKeyLength = 9;
// An entry never spans two files: header, key, reply header and body together.
inline constexpr int64_t kMaxRecordSize = int64_t{kBlockCount} * kBlockSize;

// Link values: a block number below kBlockCount, or one of the two ends.
inline constexpr uint16_t kChainEnd = 0xFFFE;       // no later file holds the bucket
inline constexpr uint16_t kChainNextFile = 0xFFFF;  // go on in the next file

static_assert(kIndexHeaderSize == 2004 && kIndexFileSize == 518268 && kPairFixedSize == 520316);
static_assert(kMaxDataFileSize == 132165632);

inline bool IsBlock(uint32_t link) { return link < kBlockCount; }
inline bool IsChainEnd(uint32_t link) { return link == kChainEnd || link == kChainNextFile; }
inline bool IsValidLink(uint32_t link) { return IsBlock(link) || IsChainEnd(link); }

inline uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t LoadLE64(const uint8_t* p) { return LoadLE32(p) | (uint64_t{LoadLE32(p + 4)} << 32); }
inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreLE64(uint8_t* p, uint64_t v) {
  StoreLE32(p, static_cast<uint32_t>(v));
  StoreLE32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline double LoadDate(const uint8_t* p) {
  const uint64_t bits = LoadLE64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline void StoreDate(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  StoreLE64(p, bits);
}

// One block's 8-byte record in the index file. Both links 0 mark a free block.
struct BlockRecord {
  uint16_t next_entry = 0;  // first block of the next older entry (first blocks only)
  uint16_t next_block = 0;  // the entry's next block, kChainEnd after its last
  uint32_t hash = 0;        // key hash (first blocks only)

  bool free() const { return next_entry == 0 && next_block == 0; }
  bool operator==(const BlockRecord&) const = default;
};

// The four dates at the start of every entry, in this order.
struct EntryDates {
  DATE expire = 0;
  DATE check = 0;
  DATE access = 0;
  DATE modified = 0;
};

// The 48-byte header at the start of every entry record.
struct EntryHeader {
  EntryDates dates;
  uint16_t key_length = 0;
  uint32_t payload_length = 0;  // reply header + body
  uint32_t body_offset = 0;     // kEntryHeaderSize + key + reply header

  uint32_t header_length() const { return body_offset - kEntryHeaderSize - key_length; }
  uint32_t body_length() const { return payload_length - header_length(); }

  void Store(uint8_t* p) const;
  // Nothing when a length or offset is out of range, so the lengths of a
  // decoded header can be used as they are.
  static std::optional<EntryHeader> Load(const uint8_t* p);
};

// Blocks an entry of this key and payload takes.
inline uint32_t BlocksForEntry(uint32_t key_length, int64_t payload_length) {
  return static_cast<uint32_t>((kEntryHeaderSize + key_length + payload_length + kBlockSize - 1) / kBlockSize);
}

}  // namespace cache
