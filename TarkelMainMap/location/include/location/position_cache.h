// A small cache of answers by exact map position that forgets the least
// recently used ones. Every store and every successful lookup raises the
// cache's use stamp and writes it into the entry concerned; a store that
// leaves 50 entries or more keeps only the 30 most recently used.
// Not locked: its owner guards it.
#pragma once

#include <base/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace location {

struct Position {
  LONG longitude = 0;
  LONG latitude = 0;
  friend bool operator==(const Position& a, const Position& b) {
    return a.longitude == b.longitude && a.latitude == b.latitude;
  }
};

template <class Value>
class PositionCache {
 public:
  static constexpr size_t kTrimAt = 50;
  static constexpr size_t kKeep = 30;

  // The answer stored for `at`, now the most recently used; null when none.
  const Value* Use(Position at) {
    Entry* entry = Find(at);
    if (!entry) return nullptr;
    entry->stamp = ++stamp_;
    return &entry->value;
  }

  // Inserts or replaces the answer for `at` as the most recently used, then
  // trims.
  void Store(Position at, Value value) {
    if (Entry* entry = Find(at)) {
      entry->value = std::move(value);
      entry->stamp = ++stamp_;
    } else {
      entries_.push_back({at, ++stamp_, std::move(value)});
    }
    if (entries_.size() < kTrimAt) return;
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.stamp > b.stamp; });
    entries_.erase(entries_.begin() + kKeep, entries_.end());
  }

  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Position at;
    uint64_t stamp;
    Value value;
  };

  Entry* Find(Position at) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.at == at; });
    return it == entries_.end() ? nullptr : &*it;
  }

  std::vector<Entry> entries_;
  uint64_t stamp_ = 0;
};

}  // namespace location
