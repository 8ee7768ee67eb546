// Recovery of a folder whose holder ended without closing it: its recorded
// sizes are stale, a write cut short leaves blocks no chain reaches, a
// deletion of all pairs cut short leaves a partition's first files, and
// damaged index records may claim blocks that hold nothing. Afterwards every
// block in use belongs to an entry a search can reach and the sizes are the
// files'.
#include "cache_chains.h"
#include "cache_store.h"

namespace cache {
namespace {

// Keeps the entries each bucket's chain reaches soundly (every block in use
// and within the data file, the chain of blocks complete, no block shared)
// and ends a chain before its first entry that is not; then frees every
// block no kept entry holds.
void RepairPair(FilePair& pair, bool has_next_file) {
  std::vector<bool> kept(kBlockCount);
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    int previous = -1;
    const auto set_link = [&](uint16_t link) {
      if (previous < 0) return pair.SetHead(bucket, link);
      BlockRecord record = pair.Record(previous);
      record.next_entry = link;
      pair.SetRecord(previous, record);
    };
    for (uint32_t link = pair.Head(bucket); link != kChainEnd;) {
      if (link == kChainNextFile) {
        if (!has_next_file) set_link(kChainEnd);
        break;
      }
      bool sound = IsBlock(link);
      std::vector<uint16_t> blocks;
      if (sound) blocks = EntryBlocks(pair, static_cast<uint16_t>(link), 0, &sound);
      for (uint16_t block : blocks) sound = sound && !kept[block] && pair.InData(block, 1);
      if (!sound) {
        // Later files may still hold entries of the bucket.
        set_link(has_next_file ? kChainNextFile : kChainEnd);
        break;
      }
      for (uint16_t block : blocks) kept[block] = true;
      previous = static_cast<int>(link);
      link = pair.Record(link).next_entry;
    }
  }
  for (uint32_t n = 0; n < kBlockCount; ++n)
    if (!kept[n] && pair.Record(n) != BlockRecord{}) pair.SetRecord(n, {});
}

}  // namespace

void CacheStore::RecoverPartition(int partition) {
  int files = 0;
  while (files < kFilesPerPartition && PairExists(folder_, partition, files) &&
         DataFileExists(folder_, partition, files))
    ++files;
  // No search reaches a file after the first one missing, and an index
  // without its data file cannot be opened: such pairs are deleted.
  DeletePairsFrom(folder_, partition, files);
  for (int f = 0; f < files; ++f) {
    std::unique_ptr<FilePair> pair;
    bool created = false;
    if (FilePair::Open(
            folder_, partition, f, false, [] { return false; }, &pair, &created) != FilePair::OpenStatus::kOk)
      return;
    RepairPair(*pair, f + 1 < files);
  }
  DeleteTrailingEmptyPairs(partition);
  CloseOthers(partition, -1);
  partitions_[partition].clear();
}

void CacheStore::Recover() {
  CloseAll();
  for (int p = 0; p < kPartitionCount; ++p) RecoverPartition(p);
  const PairTotals totals = MeasurePairs(folder_);
  sizes_.used = totals.used;
  sizes_.disk = totals.disk;
  SaveSizes();
}

}  // namespace cache
