/*
 * Insert and Use stamp entries from one rising counter, so sorting by stamp puts the longest
 * unused first; the cache owns the blocks it holds.
 */
#include "decoded_unit_cache.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace fenric_vector {

void DecodedUnitCache::Insert(const Key& key, UnitDisplayList& list) {
  Entry& entry = entries_[key];
  FreeUnitDisplayList(entry.list);
  entry.list = std::exchange(list, UnitDisplayList{});
  entry.stamp = next_stamp_++;
  Trim();
}

// The pointer reaches into the map entry, so a later Insert or Clear can free the list behind it.
const UnitDisplayList* DecodedUnitCache::Use(const Key& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  it->second.stamp = next_stamp_++;
  return &it->second.list;
}

void DecodedUnitCache::Clear() {
  for (auto& [key, entry] : entries_) FreeUnitDisplayList(entry.list);
  entries_.clear();
}

void DecodedUnitCache::Trim() {
  if (entries_.size() < kTrimAt) return;
  std::vector<std::pair<uint64_t, Key>> by_stamp;
  by_stamp.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) by_stamp.emplace_back(entry.stamp, key);
  std::sort(by_stamp.begin(), by_stamp.end());
  // With 50 entries, i + 30 < 50 holds for 0 to 19, so the 20 oldest go.
  for (size_t i = 0; i + kTrimTo < by_stamp.size(); ++i) {
    auto it = entries_.find(by_stamp[i].second);
    FreeUnitDisplayList(it->second.list);
    entries_.erase(it);
  }
}

}  // namespace fenric_vector
