/*
 * Keeps the remembered entries packed at the front of a fixed array and searches them linearly, by
 * key or by place. A running counter stamps each slot when it is found or stored, and the lowest
 * stamp marks the slot to evict.
 */
#include "cache_recent_entries.h"

#include <algorithm>

namespace cache {

RecentEntries::Slot* RecentEntries::SlotOf(const CacheKey& key) {
  for (size_t i = 0; i < used_; ++i) {
    Slot& slot = slots_[i];
    // The hash is compared first because it is cheap; the full key decides, as different keys can
    // share a hash.
    if (slot.hash == key.hash && slot.partition == key.partition && slot.key == key.bytes) return &slot;
  }
  return nullptr;
}

// At most one slot can match, because Remember clears the place before filling it.
RecentEntries::Slot* RecentEntries::SlotAt(int partition, int file, uint16_t block) {
  for (size_t i = 0; i < used_; ++i) {
    Slot& slot = slots_[i];
    if (slot.partition == partition && slot.entry.file == file && slot.entry.block == block) return &slot;
  }
  return nullptr;
}

void RecentEntries::Drop(Slot* slot) {
  // The last slot in use takes its place; the key's storage moves to the end
  // for reuse.
  std::swap(*slot, slots_[--used_]);
}

const RecentEntries::Entry* RecentEntries::Find(const CacheKey& key) {
  Slot* slot = SlotOf(key);
  if (!slot) return nullptr;
  slot->last_use = ++uses_;
  return &slot->entry;
}

void RecentEntries::Remember(const CacheKey& key, const Entry& entry) {
  // A key has one entry and a place one key: both older memories go.
  Forget(key);
  Forget(key.partition, entry.file, entry.block);
  // Still full only if neither Forget dropped a slot, so every slot is in use and the search may
  // span the whole array.
  if (used_ == kCapacity)
    Drop(std::min_element(slots_.begin(), slots_.end(),
                          [](const Slot& a, const Slot& b) { return a.last_use < b.last_use; }));
  Slot& slot = slots_[used_++];
  slot.partition = key.partition;
  slot.hash = key.hash;
  slot.key.assign(key.bytes.begin(), key.bytes.end());
  slot.entry = entry;
  slot.last_use = ++uses_;
}

// Leaves last_use alone, so new dates do not protect an entry from eviction.
void RecentEntries::SetDates(int partition, int file, uint16_t block, const EntryDates& dates) {
  if (Slot* slot = SlotAt(partition, file, block)) slot->entry.header.dates = dates;
}

void RecentEntries::Forget(const CacheKey& key) {
  if (Slot* slot = SlotOf(key)) Drop(slot);
}

void RecentEntries::Forget(int partition, int file, uint16_t block) {
  if (Slot* slot = SlotAt(partition, file, block)) Drop(slot);
}

}  // namespace cache
