/*
 * Holds unit pictures in a map sorted by address, while their age lives only in the stamps. Use
 * and Store renew a stamp and Find does not; Trim and MarkAllStale sort by stamp to recover the
 * age order.
 */
#include "picture_cache.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace fenric_map {

PictureCache::Entry* PictureCache::Use(const UnitAddress& unit) {
  auto found = entries_.find(unit);
  if (found == entries_.end()) return nullptr;
  found->second.stamp = ++last_stamp_;
  return &found->second;
}

const PictureCache::Entry* PictureCache::Find(const UnitAddress& unit) const {
  auto found = entries_.find(unit);
  return found == entries_.end() ? nullptr : &found->second;
}

void PictureCache::Store(const UnitAddress& unit, com::ComPtr<IPicture> picture, UnitState state) {
  auto [entry, added] = entries_.try_emplace(unit);
  entry->second.stamp = ++last_stamp_;
  entry->second.picture = std::move(picture);
  entry->second.state = state;
  // Replacing an entry does not grow the map, so only a new one can trim. It has the newest stamp
  // and survives.
  if (added && entries_.size() >= HighMark()) Trim();
}

size_t PictureCache::LowMark() const {
  // A grid of 40 units gives a low mark of 48 and a high mark of 68.
  return std::max<size_t>(kLowMark, static_cast<size_t>(std::max<int64_t>(0, grid_units_)) + kGridMargin);
}

size_t PictureCache::HighMark() const { return std::max(kHighMark, LowMark() + (kHighMark - kLowMark)); }

void PictureCache::Trim() {
  std::vector<std::map<UnitAddress, Entry>::iterator> by_age;
  by_age.reserve(entries_.size());
  for (auto it = entries_.begin(); it != entries_.end(); ++it) by_age.push_back(it);
  std::sort(by_age.begin(), by_age.end(), [](auto a, auto b) { return a->second.stamp < b->second.stamp; });
  // Cannot wrap below zero: Store trims only at the high mark, which is at least 20 above the low
  // one.
  const size_t excess = entries_.size() - LowMark();
  // Erasing from a map leaves the other collected iterators valid.
  for (size_t i = 0; i < excess; ++i) entries_.erase(by_age[i]);
}

void PictureCache::MarkAllStale() {
  std::vector<Entry*> by_age;
  by_age.reserve(entries_.size());
  for (auto& [unit, entry] : entries_) by_age.push_back(&entry);
  std::sort(by_age.begin(), by_age.end(), [](const Entry* a, const Entry* b) { return a->stamp < b->stamp; });
  for (Entry* entry : by_age) {
    entry->stamp = ++last_stamp_;
    entry->state = UnitState::kPartial;
  }
}

void PictureCache::Clear() { entries_.clear(); }

}  // namespace fenric_map
