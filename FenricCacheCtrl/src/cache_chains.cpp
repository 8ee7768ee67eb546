#include "cache_chains.h"

namespace cache {

std::vector<uint16_t> EntryBlocks(const FilePair& pair, uint16_t first, uint32_t expected, bool* complete) {
  std::vector<uint16_t> blocks;
  blocks.reserve(expected);
  const uint32_t limit = expected ? expected : kBlockCount;
  *complete = false;
  uint32_t link = first;
  while (blocks.size() < limit) {
    if (!pair.InUse(link)) break;
    const BlockRecord record = pair.Record(link);
    if (!blocks.empty() && (record.next_entry != 0 || record.hash != 0)) break;
    blocks.push_back(static_cast<uint16_t>(link));
    if (record.next_block == kChainEnd) {
      // A chain that reaches its end holds no block twice: from a block seen
      // before it would have gone round again.
      *complete = expected == 0 || blocks.size() == expected;
      return blocks;
    }
    link = record.next_block;
  }
  // A chain cut short may have gone round: it is sound up to its first
  // block seen before.
  std::vector<bool> seen(kBlockCount);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (seen[blocks[i]]) {
      blocks.resize(i);
      break;
    }
    seen[blocks[i]] = true;
  }
  return blocks;
}

int FindPrevious(const FilePair& pair, int bucket, uint16_t first) {
  int found = -2;
  WalkBucket(pair, bucket, [&](uint16_t block, int previous) {
    if (block != first) return true;
    found = previous;
    return false;
  });
  return found;
}

}  // namespace cache
