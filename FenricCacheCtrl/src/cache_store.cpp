#include "cache_store.h"

#include <http_date.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/uio.h>

#include "cache_chains.h"

namespace cache {
namespace {

// The entry record as one run of bytes (entry header, key, reply header,
// body) and zeros up to the end of its last block, lent out in place.
class RecordBytes {
 public:
  // The most pieces a range of the record takes: its four parts and the zeros.
  static constexpr int kMaxPieces = 5;

  RecordBytes(const uint8_t* entry_header, std::span<const uint8_t> key, std::span<const uint8_t> header,
              std::span<const uint8_t> body)
      : parts_{std::span<const uint8_t>(entry_header, kEntryHeaderSize), key, header, body} {}

  // The pieces that bytes [begin, end) of the record are, in order; `end` is
  // at most one block past the record's end.
  int Pieces(int64_t begin, int64_t end, iovec* pieces) const {
    static const uint8_t kZeros[kBlockSize] = {};
    int count = 0;
    int64_t part_start = 0;
    for (const auto& part : parts_) {
      const int64_t part_end = part_start + static_cast<int64_t>(part.size());
      const int64_t from = std::max(begin, part_start);
      const int64_t to = std::min(end, part_end);
      if (from < to)
        pieces[count++] = {const_cast<uint8_t*>(part.data() + (from - part_start)), static_cast<size_t>(to - from)};
      part_start = part_end;
    }
    if (end > std::max(begin, part_start))
      pieces[count++] = {const_cast<uint8_t*>(kZeros), static_cast<size_t>(end - std::max(begin, part_start))};
    return count;
  }

 private:
  std::array<std::span<const uint8_t>, 4> parts_;
};

// The payload of an entry (reply header, then body) as the two pieces of
// storage it goes into.
class PayloadTarget {
 public:
  PayloadTarget(const CacheStore::EntryStorage& storage, uint32_t header_length)
      : storage_(storage), header_length_(header_length) {}

  // The pieces of storage that payload bytes [from, to) go into: one or two
  // (a range that spans the end of the reply header), none when empty.
  int Pieces(uint32_t from, uint32_t to, iovec* pieces) const {
    int count = 0;
    if (from < std::min(to, header_length_))
      pieces[count++] = {storage_.header + from, std::min(to, header_length_) - from};
    const uint32_t body_from = std::max(from, header_length_);
    if (body_from < to) pieces[count++] = {storage_.body + (body_from - header_length_), to - body_from};
    return count;
  }

 private:
  CacheStore::EntryStorage storage_;
  uint32_t header_length_;
};

// Reads the payload of the entry whose blocks are `blocks` into `storage`,
// one read per run of consecutive blocks.
bool ReadPayload(const FilePair& pair, const std::vector<uint16_t>& blocks, const EntryHeader& header,
                 const CacheStore::EntryStorage& storage) {
  const PayloadTarget target(storage, header.header_length());
  const uint32_t prefix = kEntryHeaderSize + header.key_length;  // record bytes before the payload
  const uint64_t record_end = uint64_t{prefix} + header.payload_length;
  iovec pieces[2];
  for (size_t run = 0; run < blocks.size();) {
    size_t next = run + 1;
    while (next < blocks.size() && blocks[next] == blocks[next - 1] + 1) ++next;
    const uint64_t run_begin = std::max<uint64_t>(uint64_t{run} * kBlockSize, prefix);
    const uint64_t run_end = std::min<uint64_t>(uint64_t{next} * kBlockSize, record_end);
    const int n =
        target.Pieces(static_cast<uint32_t>(run_begin - prefix), static_cast<uint32_t>(run_end - prefix), pieces);
    const uint32_t skip = static_cast<uint32_t>(run_begin - uint64_t{run} * kBlockSize);
    if (!pair.ReadBlocks(blocks[run], static_cast<uint32_t>(next - run), skip, pieces, n)) return false;
    run = next;
  }
  return true;
}

}  // namespace

CacheStore::CacheStore(FreeSpaceFunction free_space) : free_space_(std::move(free_space)) {}

CacheStore::~CacheStore() { Close(); }

namespace {

bool InRange(int64_t value, int64_t low, int64_t high) { return low <= value && value <= high; }

}  // namespace

bool CacheStore::Open(const std::string& folder) {
  Close();
  PropertyFile::State state;
  property_ = PropertyFile::Open(folder, &state);
  if (!property_) return false;
  folder_ = folder;
  const Sizes current = sizes_;
  sizes_ = property_->Load();
  if (state == PropertyFile::State::kFresh) {
    sizes_.cache = current.cache;
    sizes_.stock = current.stock;
  }
  if (!InRange(sizes_.cache, kMinLimitSize, kMaxLimitSize)) sizes_.cache = kDefaultCacheSize;
  if (!InRange(sizes_.stock, kMinLimitSize, kMaxLimitSize)) sizes_.stock = kDefaultStockSize;
  RestoreClosedModes(folder);
  // The record must describe the pairs in the folder, or the limits stop
  // working. Sizes are saved apart from the file changes, so after a holder
  // ended without closing they are measured again. An index without its data
  // file (left by a deletion of all pairs cut short) would fail every write
  // of its partition.
  if (state != PropertyFile::State::kClean || !InRange(sizes_.used, 0, kMaxFolderSize) ||
      !InRange(sizes_.disk, 0, kMaxFolderSize) || IndexWithoutData(folder))
    Recover();
  SaveSizes();
  return true;
}

void CacheStore::Close() {
  CloseAll();
  property_.reset();
  folder_.clear();
}

void CacheStore::CloseAll() {
  for (auto& partition : partitions_) partition.clear();
  recent_.Clear();
}

void CacheStore::SaveSizes() {
  if (property_) property_->Store(sizes_);
}

void CacheStore::SetCacheSize(int64_t bytes) {
  sizes_.cache = bytes;
  SaveSizes();
}

void CacheStore::SetStockSize(int64_t bytes) {
  sizes_.stock = bytes;
  SaveSizes();
}

// ---- Files of a partition ---------------------------------------------------------

FilePair* CacheStore::OpenFile(int partition, int file, bool create, FilePair::OpenStatus* status, bool* created) {
  FilePair::OpenStatus ignored;
  if (!status) status = &ignored;
  bool made = false;
  if (!created) created = &made;
  *created = false;
  auto& open = partitions_[partition];
  if (auto it = open.find(file); it != open.end()) {
    *status = FilePair::OpenStatus::kOk;
    return it->second.get();
  }
  std::unique_ptr<FilePair> pair;
  auto room = [&] { return free_space_(folder_) >= sizes_.stock + kPairFixedSize; };
  *status = FilePair::Open(folder_, partition, file, create, room, &pair, created);
  if (*status == FilePair::OpenStatus::kOk && !pair->BlocksWithinData()) *status = FilePair::OpenStatus::kFailed;
  if (*status != FilePair::OpenStatus::kOk) return nullptr;
  if (*created) {
    sizes_.used += kPairFixedSize;
    sizes_.disk += kPairFixedSize;
    SaveSizes();
  }
  return (open[file] = std::move(pair)).get();
}

void CacheStore::CloseOthers(int partition, int keep) {
  std::erase_if(partitions_[partition], [&](const auto& item) { return item.first != 0 && item.first != keep; });
}

// ---- Search ---------------------------------------------------------------------------

bool CacheStore::ReadEntryStart(const FilePair& pair, uint16_t block, uint32_t size, uint8_t* data,
                                EntryHeader* header) const {
  if (!pair.ReadBlockStart(block, data, size)) return false;
  const auto loaded = EntryHeader::Load(data);
  if (!loaded) return false;
  *header = *loaded;
  return true;
}

bool CacheStore::HoldsKey(const FilePair& pair, uint16_t block, const CacheKey& key, EntryHeader* header) const {
  uint8_t start[kEntryHeaderSize + kMaxKeyLength];
  return key.bytes.size() <= kMaxKeyLength && pair.InUse(block) && pair.Record(block).hash == key.hash &&
         ReadEntryStart(pair, block, kEntryHeaderSize + static_cast<uint32_t>(key.bytes.size()), start, header) &&
         header->key_length == key.bytes.size() &&
         std::memcmp(start + kEntryHeaderSize, key.bytes.data(), key.bytes.size()) == 0;
}

std::optional<CacheStore::Location> CacheStore::Find(const CacheKey& key, bool use_recent, EntryHeader* header,
                                                     const Location* skip) {
  if (!is_open()) return std::nullopt;
  const int p = key.partition;
  if (const RecentEntries::Entry* recent = use_recent ? recent_.Find(key) : nullptr) {
    const FilePair* pair = OpenFile(p, recent->file, false);
    if (pair && pair->InUse(recent->block) && pair->Record(recent->block).hash == key.hash) {
      *header = recent->header;
      return Location{recent->file, recent->block, -1};
    }
    recent_.Forget(key);
  }
  for (int f = 0; f < kFilesPerPartition; ++f) {
    const bool was_open = IsOpen(p, f);
    const FilePair* pair = OpenFile(p, f, false);
    if (!pair) return std::nullopt;
    std::optional<Location> found;
    const ChainEnd end = WalkBucket(*pair, key.bucket, [&](uint16_t block, int previous) {
      if ((!skip || skip->file != f || skip->block != block) && HoldsKey(*pair, block, key, header))
        found = Location{f, block, previous};
      return !found;
    });
    if (found) {
      recent_.Remember(key, {f, found->block, *header});
      CloseOthers(p, f);
      return found;
    }
    if (!was_open && f != 0) partitions_[p].erase(f);
    if (end != ChainEnd::kNextFile) return std::nullopt;
  }
  return std::nullopt;
}

// ---- Read, dates ------------------------------------------------------------------------

std::optional<CacheStore::Entry> CacheStore::Read(const CacheKey& key) {
  Entry entry;
  const bool read = Read(key, [&](uint32_t header_size, uint32_t body_size) {
    entry.header.resize(header_size);
    entry.body.resize(body_size);
    return EntryStorage{entry.header.data(), entry.body.data()};
  });
  if (!read) return std::nullopt;
  return entry;
}

bool CacheStore::Read(const CacheKey& key, const StorageFunction& allocate) {
  EntryHeader header;
  const auto at = Find(key, true, &header);
  if (!at) return false;
  FilePair& pair = *OpenFile(key.partition, at->file, false);
  bool complete = false;
  const auto blocks = EntryBlocks(pair, at->block, BlocksForEntry(header.key_length, header.payload_length), &complete);
  if (!complete) return false;
  const auto storage = allocate(header.header_length(), header.body_length());
  if (!storage || !ReadPayload(pair, blocks, header, *storage)) return false;
  const DATE now = GetGmtNowDate();
  if (!(std::abs(now - header.dates.access) <= kAccessDateTolerance)) {
    header.dates.access = now;
    StoreDates(key.partition, *at, header);
  }
  return true;
}

std::optional<EntryDates> CacheStore::GetInfo(const CacheKey& key) {
  EntryHeader header;
  if (!Find(key, true, &header)) return std::nullopt;
  return header.dates;
}

bool CacheStore::PutInfo(const CacheKey& key, const EntryDates& dates) {
  EntryHeader header;
  const auto at = Find(key, true, &header);
  if (!at) return false;
  header.dates = dates;
  return StoreDates(key.partition, *at, header);
}

bool CacheStore::StoreDates(int partition, const Location& at, const EntryHeader& header) {
  uint8_t start[kEntryHeaderSize];
  header.Store(start);
  const bool stored = OpenFile(partition, at.file, false)->WriteBlockStart(at.block, start, kEntryDatesSize);
  // A failed write may have left any of the dates on disk.
  if (stored)
    recent_.SetDates(partition, at.file, at.block, header.dates);
  else
    recent_.Forget(partition, at.file, at.block);
  return stored;
}

// ---- Delete and link ends ---------------------------------------------------------------

void CacheStore::FreeBlocks(FilePair& pair, const std::vector<uint16_t>& blocks) {
  for (uint16_t block : blocks) {
    pair.SetRecord(block, {});
    sizes_.used -= kBlockSize;
  }
  SaveSizes();
}

void CacheStore::Remove(int partition, FilePair& pair, int bucket, uint16_t first, int previous, uint32_t blocks) {
  recent_.Forget(partition, pair.file(), first);
  const uint16_t next = pair.Record(first).next_entry;
  if (previous < 0) {
    pair.SetHead(bucket, next);
    if (next == kChainEnd && pair.file() > 0) ChangeLinkEnds(partition, pair.file(), bucket, kChainNextFile, kChainEnd);
  } else {
    BlockRecord record = pair.Record(previous);
    record.next_entry = next;
    pair.SetRecord(previous, record);
  }
  // Only the sound part of a damaged chain is freed; Optimize frees the rest.
  bool complete = false;
  FreeBlocks(pair, EntryBlocks(pair, first, blocks, &complete));
}

bool CacheStore::RemoveRemembered(const CacheKey& key) {
  const RecentEntries::Entry* found = recent_.Find(key);
  if (!found) return false;
  const RecentEntries::Entry known = *found;
  FilePair* pair = OpenFile(key.partition, known.file, false);
  if (!pair || !pair->InUse(known.block) || pair->Record(known.block).hash != key.hash) return false;
  const int previous = FindPrevious(*pair, key.bucket, known.block);
  if (previous == -2) return false;
  Remove(key.partition, *pair, key.bucket, known.block, previous,
         BlocksForEntry(known.header.key_length, known.header.payload_length));
  return true;
}

bool CacheStore::Delete(const CacheKey& key) {
  EntryHeader header;
  bool deleted = RemoveRemembered(key);
  // Each round takes one entry off the chain, so the chains bound the loop.
  while (const auto at = Find(key, false, &header)) {
    FilePair& pair = *OpenFile(key.partition, at->file, false);
    Remove(key.partition, pair, key.bucket, at->block, at->previous,
           BlocksForEntry(header.key_length, header.payload_length));
    deleted = true;
  }
  recent_.Forget(key);
  return deleted;
}

// After an entry went into file `file` (from kChainEnd to kChainNextFile), or
// after a deletion left that file's bucket empty for good (the reverse), the
// earlier files of the partition say whether the bucket goes on: heads equal
// to `from` change and the walk goes on; a chain whose last link is `from`
// changes it and stops the walk; anything else stops it.
void CacheStore::ChangeLinkEnds(int partition, int file, int bucket, uint16_t from, uint16_t to) {
  for (int f = file - 1; f >= 0; --f) {
    const bool was_open = IsOpen(partition, f);
    FilePair* pair = OpenFile(partition, f, false);
    if (!pair) return;
    bool go_on = false;
    if (pair->Head(bucket) == from) {
      pair->SetHead(bucket, to);
      go_on = true;
    } else {
      int last = -1;
      const ChainEnd end = WalkBucket(*pair, bucket, [&](uint16_t block, int) {
        last = block;
        return true;
      });
      const ChainEnd wanted = from == kChainEnd ? ChainEnd::kLast : ChainEnd::kNextFile;
      if (last >= 0 && end == wanted) {
        BlockRecord record = pair->Record(last);
        record.next_entry = to;
        pair->SetRecord(last, record);
      }
    }
    if (!was_open && f != 0) partitions_[partition].erase(f);
    if (!go_on) return;
  }
}

// ---- Write ------------------------------------------------------------------------------

bool CacheStore::FindFreeBlocks(int partition, uint32_t count, FilePair** out, std::vector<uint16_t>* blocks,
                                bool* created, WriteStatus* failure) {
  for (int f = 0; f < kFilesPerPartition; ++f) {
    FilePair::OpenStatus status;
    FilePair* pair = OpenFile(partition, f, true, &status, created);
    if (!pair) {
      *failure = status == FilePair::OpenStatus::kNoRoom ? WriteStatus::kNoRoom
                 : f == 0                                ? WriteStatus::kOpenFailed
                                                         : WriteStatus::kFailed;
      return false;
    }
    blocks->clear();
    for (uint32_t n = 0; n < kBlockCount && blocks->size() < count; ++n)
      if (pair->Record(n).free()) blocks->push_back(static_cast<uint16_t>(n));
    if (blocks->size() == count) {
      *out = pair;
      return true;
    }
    CloseOthers(partition, -1);
  }
  *failure = WriteStatus::kNoRoom;
  return false;
}

CacheStore::WriteResult CacheStore::Write(const CacheKey& key, std::span<const uint8_t> header,
                                          std::span<const uint8_t> body) {
  WriteResult result;
  if (!is_open() || key.bytes.size() < kMinKeyLength || key.bytes.size() > kMaxKeyLength) return result;
  const int64_t payload = static_cast<int64_t>(header.size()) + static_cast<int64_t>(body.size());
  // Refused before any file is touched: no file could hold it.
  if (int64_t{kEntryHeaderSize} + static_cast<int64_t>(key.bytes.size()) + payload > kMaxRecordSize) {
    result.status = WriteStatus::kNoRoom;
    return result;
  }
  const DATE now = GetGmtNowDate();
  EntryHeader entry;
  entry.dates.check = entry.dates.access = now;
  entry.dates.modified = now;
  FindHttpDateField(header.data(), header.size(), "Expires:", &entry.dates.expire);
  FindHttpDateField(header.data(), header.size(), "Last-Modified:", &entry.dates.modified);
  entry.key_length = static_cast<uint16_t>(key.bytes.size());
  entry.payload_length = static_cast<uint32_t>(payload);
  entry.body_offset = static_cast<uint32_t>(kEntryHeaderSize + key.bytes.size() + header.size());
  uint8_t entry_bytes[kEntryHeaderSize];
  entry.Store(entry_bytes);
  const RecordBytes record(entry_bytes, key.bytes, header, body);

  const uint32_t count = BlocksForEntry(entry.key_length, payload);
  FilePair* pair = nullptr;
  std::vector<uint16_t> blocks;
  bool created = false;
  if (!FindFreeBlocks(key.partition, count, &pair, &blocks, &created, &result.status)) return result;
  // A failed write gives back what it took: its blocks, and the pair it made.
  const auto fail = [&](uint32_t written, WriteStatus status) {
    FreeBlocks(*pair, std::vector<uint16_t>(blocks.begin(), blocks.begin() + written));
    if (created) DeletePair(key.partition, *pair);
    result.status = status;
    return result;
  };
  const uint16_t head = pair->Head(key.bucket);
  if (!IsValidLink(head) || (IsBlock(head) && !pair->InUse(head))) return fail(0, WriteStatus::kFailed);

  // The free blocks come in ascending order, so the last one tells how far
  // the data file grows.
  if (!RoomFor(pair->GrowthFor(blocks.back()))) return fail(0, WriteStatus::kNoRoom);
  // Each run of consecutive blocks in one write, its data before its
  // records, and the bucket head last: a write cut short leaves only blocks
  // no chain reaches, and never a block in use beyond the end of the data
  // file.
  for (uint32_t run = 0; run < count;) {
    uint32_t next = run + 1;
    while (next < count && blocks[next] == blocks[next - 1] + 1) ++next;
    iovec pieces[RecordBytes::kMaxPieces];
    const int piece_count = record.Pieces(int64_t{run} * kBlockSize, int64_t{next} * kBlockSize, pieces);
    const int64_t growth = pair->GrowthFor(blocks[next - 1]);
    if (!pair->WriteBlocks(blocks[run], next - run, pieces, piece_count)) return fail(run, WriteStatus::kFailed);
    for (uint32_t i = run; i < next; ++i) {
      BlockRecord block_record;
      block_record.next_entry = i == 0 ? head : 0;
      block_record.next_block = i + 1 < count ? blocks[i + 1] : kChainEnd;
      block_record.hash = i == 0 ? key.hash : 0;
      pair->SetRecord(blocks[i], block_record);
    }
    sizes_.used += int64_t{next - run} * kBlockSize;
    sizes_.disk += growth;
    SaveSizes();
    run = next;
  }
  result.nearly_full = sizes_.disk * 10 >= sizes_.cache * 9;
  pair->SetHead(key.bucket, blocks[0]);
  const Location written{pair->file(), blocks[0], -1};
  if (pair->file() > 0) ChangeLinkEnds(key.partition, pair->file(), key.bucket, kChainEnd, kChainNextFile);
  CloseOthers(key.partition, pair->file());
  // Now the older entries of the key go (one in an earlier file would hide
  // the new one): the remembered one without its key read again, then any
  // other a search finds.
  RemoveRemembered(key);
  EntryHeader older;
  while (const auto at = Find(key, false, &older, &written))
    Remove(key.partition, *OpenFile(key.partition, at->file, false), key.bucket, at->block, at->previous,
           BlocksForEntry(older.key_length, older.payload_length));
  recent_.Remember(key, {written.file, written.block, entry});
  result.status = WriteStatus::kOk;
  return result;
}

void CacheStore::DeletePair(int partition, FilePair& pair) {
  const int file = pair.file();
  sizes_.used -= kPairFixedSize;
  sizes_.disk -= pair.Delete();
  partitions_[partition].erase(file);
  SaveSizes();
}

// ---- Walk, clear --------------------------------------------------------------------------

bool CacheStore::Walk(const std::function<Visit(const EntryDates&)>& visit, const ProgressFunction& after_file) {
  if (!is_open()) return true;
  uint8_t data[kEntryHeaderSize];
  for (int p = 0; p < kPartitionCount; ++p) {
    for (int f = 0; f < kFilesPerPartition; ++f) {
      FilePair* pair = OpenFile(p, f, false);
      if (!pair) break;
      for (int bucket = 0; bucket < kBucketCount; ++bucket) {
        // The chain is taken first, so removing an entry does not break the walk.
        std::vector<uint16_t> entries;
        WalkBucket(*pair, bucket, [&](uint16_t block, int) {
          entries.push_back(block);
          return true;
        });
        for (uint16_t block : entries) {
          EntryHeader header;
          if (!pair->InUse(block) || !ReadEntryStart(*pair, block, kEntryHeaderSize, data, &header)) continue;
          if (visit(header.dates) != Visit::kDelete) continue;
          const int previous = FindPrevious(*pair, bucket, block);
          if (previous != -2)
            Remove(p, *pair, bucket, block, previous, BlocksForEntry(header.key_length, header.payload_length));
        }
      }
      CloseOthers(p, f);
      if (!after_file()) return false;
    }
    CloseOthers(p, -1);
  }
  return true;
}

bool CacheStore::ClearAll() {
  if (!is_open()) return false;
  CloseAll();
  const bool all = DeleteAllPairs(folder_);
  const PairTotals left = MeasurePairs(folder_);
  sizes_.used = left.used;
  sizes_.disk = left.disk;
  SaveSizes();
  return all;
}

}  // namespace cache
