// The entries a store found last, each with its entry header as it is on
// disk, so that a view asking for many URLs in turn finds each again without
// walking its bucket or reading the data file. A folder's files are held by
// one store at a time and written only by it, so a remembered header stays
// true until that store changes the entry: whatever removes, moves or
// rewrites an entry forgets it (or, for its dates, updates it), and closing
// the folder forgets them all.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cache_key_coder.h"
#include "cache_layout.h"

namespace cache {

class RecentEntries {
 public:
  // Covers the units of a full-screen view with their neighbours (42) and
  // the scale masks and other layers asked for beside them; when full, the
  // entry used longest ago makes room.
  static constexpr size_t kCapacity = 128;

  struct Entry {
    int file = 0;
    uint16_t block = 0;
    EntryHeader header;
  };

  // The entry remembered for the key, which becomes the most recently used;
  // null when there is none. Valid until the next change of the set.
  const Entry* Find(const CacheKey& key);
  void Remember(const CacheKey& key, const Entry& entry);
  // Gives the entry at this place the dates now on disk, when it is remembered.
  void SetDates(int partition, int file, uint16_t block, const EntryDates& dates);
  void Forget(const CacheKey& key);
  void Forget(int partition, int file, uint16_t block);
  void Clear() { used_ = 0; }

 private:
  struct Slot {
    int partition = 0;
    uint32_t hash = 0;
    std::vector<uint8_t> key;
    Entry entry;
    uint64_t last_use = 0;
  };
  Slot* SlotOf(const CacheKey& key);
  Slot* SlotAt(int partition, int file, uint16_t block);
  void Drop(Slot* slot);

  // Slots [0, used_) are in use, in no order.
  std::array<Slot, kCapacity> slots_;
  size_t used_ = 0;
  uint64_t uses_ = 0;
};

}  // namespace cache
