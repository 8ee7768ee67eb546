// Walking the two kinds of chains of an index file: a bucket's chain of
// entries (newest first) and an entry's chain of blocks. Every link is checked
// before it is followed and every walk is bounded, so a damaged file ends a
// walk instead of sending it out of the mapping or round in a cycle.
#pragma once

#include <cstdint>
#include <vector>

#include "cache_files.h"

namespace cache {

enum class ChainEnd {
  kLast,      // the chain ends here and no later file holds the bucket
  kNextFile,  // the chain goes on in the next file
  kStopped,   // the visitor stopped the walk
  kDamaged,   // a link out of range, to a free block, or back on the chain
};

// Calls visit(first_block, previous_first_block or -1) for each entry of the
// bucket's chain; visit returns false to stop.
template <typename Visit>
ChainEnd WalkBucket(const FilePair& pair, int bucket, Visit visit) {
  int previous = -1;
  uint32_t link = pair.Head(bucket);
  for (uint32_t steps = 0; steps < kBlockCount; ++steps) {
    if (link == kChainEnd) return ChainEnd::kLast;
    if (link == kChainNextFile) return ChainEnd::kNextFile;
    if (!pair.InUse(link) || static_cast<int>(link) == previous) return ChainEnd::kDamaged;
    if (!visit(static_cast<uint16_t>(link), previous)) return ChainEnd::kStopped;
    previous = static_cast<int>(link);
    link = pair.Record(link).next_entry;
  }
  return ChainEnd::kDamaged;
}

// The blocks of the entry starting at `first`, in order, as far as they are
// sound: each in use, each after the first shaped as a continuation (no entry
// link, no hash), none twice, and the last ending the chain. `expected` blocks
// exactly, or any number when 0. `complete` tells whether the whole chain was.
std::vector<uint16_t> EntryBlocks(const FilePair& pair, uint16_t first, uint32_t expected, bool* complete);

// The first block of the entry before `first` in its bucket's chain: -1 when
// it is the newest, -2 when it is not on the chain.
int FindPrevious(const FilePair& pair, int bucket, uint16_t first);

}  // namespace cache
