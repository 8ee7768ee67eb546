// Compaction of the cache files: every file's used blocks are gathered at its
// start and the data file cut behind them, entries of later files move into
// earlier ones while they have room, and emptied files at a partition's end
// are deleted. The folder is recovered first (cache_recovery.cpp). Every
// move copies first and frees last, so a run cut short leaves every entry
// readable, and a move that would take the disk size beyond the cache size is
// not made.
#include <cstring>

#include "cache_chains.h"
#include "cache_store.h"

namespace cache {
namespace {

enum class RefKind : uint8_t { kNone, kHead, kEntryLink, kBlockLink };

// What names a block: a bucket head, or a link in another block's record.
struct Ref {
  RefKind kind = RefKind::kNone;
  uint16_t from = 0;  // the bucket or the block whose link it is
};

// Every block's referrer, for rewriting links as blocks move.
class BlockMap {
 public:
  // False when the chains do not hold together: a block reached twice, a
  // link out of range or to a free block, an entry's chain broken.
  bool Build(const FilePair& pair) {
    bool sound = true;
    for (int bucket = 0; bucket < kBucketCount && sound; ++bucket) {
      const ChainEnd end = WalkBucket(pair, bucket, [&](uint16_t block, int previous) {
        bool complete = false;
        const auto blocks = EntryBlocks(pair, block, 0, &complete);
        sound = complete;
        for (size_t i = 0; i < blocks.size() && sound; ++i) {
          Ref& ref = refs_[blocks[i]];
          sound = ref.kind == RefKind::kNone;
          if (i > 0)
            ref = {RefKind::kBlockLink, blocks[i - 1]};
          else if (previous < 0)
            ref = {RefKind::kHead, static_cast<uint16_t>(bucket)};
          else
            ref = {RefKind::kEntryLink, static_cast<uint16_t>(previous)};
        }
        first_[block] = true;
        return sound;
      });
      if (end == ChainEnd::kDamaged) sound = false;
    }
    return sound;
  }

  bool reached(uint32_t block) const { return refs_[block].kind != RefKind::kNone; }
  bool first(uint32_t block) const { return first_[block]; }

  // Block `from` now lives at `to`: its referrer and the blocks it links to
  // follow it.
  void Moved(FilePair& pair, uint16_t from, uint16_t to) {
    const Ref ref = refs_[from];
    switch (ref.kind) {
      case RefKind::kHead: pair.SetHead(ref.from, to); break;
      case RefKind::kEntryLink:
      case RefKind::kBlockLink: {
        BlockRecord record = pair.Record(ref.from);
        (ref.kind == RefKind::kEntryLink ? record.next_entry : record.next_block) = to;
        pair.SetRecord(ref.from, record);
        break;
      }
      case RefKind::kNone: break;
    }
    refs_[to] = ref;
    first_[to] = first_[from];
    refs_[from] = {};
    first_[from] = false;
    const BlockRecord record = pair.Record(to);
    if (IsBlock(record.next_block)) refs_[record.next_block] = {RefKind::kBlockLink, to};
    if (first_[to] && IsBlock(record.next_entry)) refs_[record.next_entry] = {RefKind::kEntryLink, to};
  }

 private:
  std::vector<Ref> refs_ = std::vector<Ref>(kBlockCount);
  std::vector<bool> first_ = std::vector<bool>(kBlockCount);
};

}  // namespace

CacheStore::Outcome CacheStore::Defragment(int partition, int file, const ProgressFunction& progress,
                                           uint32_t* used_blocks) {
  // The progress question may let other calls change the files, so after it
  // the file is opened and mapped again.
  for (bool asked = false;; asked = true) {
    FilePair* found = OpenFile(partition, file, false);
    if (!found) return Outcome::kDamaged;
    FilePair& pair = *found;
    recent_.Clear();  // blocks move
    BlockMap map;
    if (!map.Build(pair)) return Outcome::kDamaged;
    uint32_t used = 0;
    for (uint32_t n = 0; n < kBlockCount; ++n) {
      if (pair.Record(n).free()) continue;
      if (map.reached(n)) {
        ++used;
      } else {
        pair.SetRecord(n, {});
        sizes_.used -= kBlockSize;
      }
    }
    SaveSizes();

    // Copy, then relink, then free the old block.
    uint8_t data[kBlockSize];
    auto move = [&](uint16_t from, uint16_t to) {
      if (!pair.ReadBlock(from, data)) return false;
      sizes_.disk += pair.GrowthFor(to);
      if (!pair.WriteBlock(to, data)) return false;
      pair.SetRecord(to, pair.Record(from));
      map.Moved(pair, from, to);
      pair.SetRecord(from, {});
      return true;
    };

    // An entry's next block moves up behind it when that place is free.
    for (uint32_t n = 0; n + 1 < kBlockCount; ++n) {
      const BlockRecord record = pair.Record(n);
      if (record.free() || !IsBlock(record.next_block) || record.next_block == n + 1) continue;
      if (pair.Record(n + 1).free() && RoomFor(pair.GrowthFor(n + 1)) &&
          !move(record.next_block, static_cast<uint16_t>(n + 1)))
        return Outcome::kDamaged;
    }

    uint32_t hole = 0;
    while (hole < used && !pair.Record(hole).free()) ++hole;
    if (hole < used && !asked) {
      if (!progress()) return Outcome::kStopped;
      continue;
    }

    // Holes below `used` take the highest used blocks. Block 0 only ever
    // takes an entry's first block: a later block there would have the
    // record of a free block whenever its predecessor's link to it reads 0.
    uint32_t top = kBlockCount;
    for (; hole < used; ++hole) {
      if (!pair.Record(hole).free()) continue;
      uint32_t source = 0;
      if (hole == 0) {
        for (source = kBlockCount - 1; source > 0 && !map.first(source); --source) {
        }
      } else {
        while (top > used && pair.Record(top - 1).free()) --top;
        if (top <= used) return Outcome::kDamaged;
        source = top - 1;
      }
      if (source == 0 || source == hole || !move(static_cast<uint16_t>(source), static_cast<uint16_t>(hole)))
        return Outcome::kDamaged;
    }
    sizes_.disk -= pair.CutTo(used);
    SaveSizes();
    *used_blocks = used;
    return Outcome::kDone;
  }
}

void CacheStore::MoveEntries(int partition, FilePair& to, FilePair& from, uint32_t* used_blocks) {
  uint8_t data[kBlockSize];
  for (int bucket = 0; bucket < kBucketCount && *used_blocks < kBlockCount; ++bucket) {
    std::vector<uint16_t> entries;
    if (WalkBucket(from, bucket, [&](uint16_t block, int) {
          entries.push_back(block);
          return true;
        }) == ChainEnd::kDamaged)
      continue;
    // Oldest first, each put in front: the moved entries keep their order.
    for (size_t k = entries.size(); k-- > 0;) {
      const uint16_t first = entries[k];
      bool complete = false;
      const auto blocks = EntryBlocks(from, first, 0, &complete);
      const uint32_t count = static_cast<uint32_t>(blocks.size());
      if (!complete || *used_blocks + count > kBlockCount) continue;
      std::vector<uint16_t> placed;
      for (uint32_t i = 0; i < count; ++i) {
        const auto block = static_cast<uint16_t>(*used_blocks + i);
        if (!to.Record(block).free() || !RoomFor(to.GrowthFor(block)) || !from.ReadBlock(blocks[i], data)) break;
        sizes_.disk += to.GrowthFor(block);
        if (!to.WriteBlock(block, data)) break;
        BlockRecord record;
        record.next_entry = i == 0 ? to.Head(bucket) : 0;
        record.next_block = i + 1 < count ? static_cast<uint16_t>(block + 1) : kChainEnd;
        record.hash = i == 0 ? from.Record(first).hash : 0;
        to.SetRecord(block, record);
        sizes_.used += kBlockSize;
        placed.push_back(block);
      }
      if (placed.size() != count) {
        FreeBlocks(to, placed);
        continue;
      }
      to.SetHead(bucket, placed[0]);
      SaveSizes();
      Remove(partition, from, bucket, first, FindPrevious(from, bucket, first), count);
      *used_blocks += count;
    }
    // Entries left behind in the later file must stay reachable.
    if (from.Head(bucket) != kChainEnd) ChangeLinkEnds(partition, from.file(), bucket, kChainEnd, kChainNextFile);
  }
}

void CacheStore::DeleteTrailingEmptyPairs(int partition) {
  int last = -1;
  while (last + 1 < kFilesPerPartition && PairExists(folder_, partition, last + 1)) ++last;
  for (int f = last; f >= 0; --f) {
    FilePair* pair = OpenFile(partition, f, false);
    if (!pair) break;
    bool empty = true;
    for (int bucket = 0; bucket < kBucketCount && empty; ++bucket) empty = pair->Head(bucket) == kChainEnd;
    for (uint32_t n = 0; n < kBlockCount && empty; ++n) empty = pair->Record(n).free();
    if (!empty) break;
    sizes_.used -= kPairFixedSize;
    sizes_.disk -= pair->Delete();
    partitions_[partition].erase(f);
  }
  SaveSizes();
}

bool CacheStore::CompactPartition(int partition, const ProgressFunction& progress) {
  for (int i = 0; i < kFilesPerPartition && OpenFile(partition, i, false); ++i) {
    uint32_t used = 0;
    const Outcome outcome = Defragment(partition, i, progress, &used);
    if (outcome == Outcome::kStopped) return false;
    if (outcome == Outcome::kDone) {
      int last = i;
      while (last + 1 < kFilesPerPartition && PairExists(folder_, partition, last + 1)) ++last;
      for (int j = last; j > i && used < kBlockCount; --j) {
        FilePair* to = OpenFile(partition, i, false);
        FilePair* later = to ? OpenFile(partition, j, false) : nullptr;
        if (!later) continue;
        recent_.Clear();  // blocks move
        MoveEntries(partition, *to, *later, &used);
        uint32_t left = 0;
        if (Defragment(partition, j, progress, &left) == Outcome::kStopped) return false;
        CloseOthers(partition, i);
      }
    }
    CloseOthers(partition, -1);
    SaveSizes();
    if (!progress()) return false;
  }
  DeleteTrailingEmptyPairs(partition);
  CloseOthers(partition, -1);
  return true;
}

bool CacheStore::Optimize(const ProgressFunction& progress) {
  if (!is_open()) return false;
  Recover();
  bool finished = true;
  for (int p = 0; p < kPartitionCount && finished; ++p) finished = CompactPartition(p, progress);
  const PairTotals totals = MeasurePairs(folder_);
  sizes_.used = totals.used;
  sizes_.disk = totals.disk;
  SaveSizes();
  recent_.Clear();
  return finished;
}

}  // namespace cache
