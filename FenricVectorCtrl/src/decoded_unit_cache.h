// Decoded units kept for drawing again: display lists keyed by the unit
// request that made them (unit codes and real scale), each with a use stamp.
// An insertion that leaves 50 or more entries drops the least recently used
// until 30 remain.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "unit_display_list.h"

namespace fenric_vector {

class DecodedUnitCache {
 public:
  static constexpr size_t kTrimAt = 50;
  static constexpr size_t kTrimTo = 30;

  struct Key {
    int32_t unit_x;
    int32_t unit_y;
    int32_t real_scale;
    auto operator<=>(const Key&) const = default;
  };

  DecodedUnitCache() = default;
  ~DecodedUnitCache() { Clear(); }
  DecodedUnitCache(const DecodedUnitCache&) = delete;
  DecodedUnitCache& operator=(const DecodedUnitCache&) = delete;

  // Takes the blocks of `list` (which is left empty), replacing an entry of
  // the same key, then trims.
  void Insert(const Key& key, UnitDisplayList& list);
  // The entry of `key` with its stamp renewed; null when absent.
  const UnitDisplayList* Use(const Key& key);
  bool Contains(const Key& key) const { return entries_.count(key) != 0; }
  size_t size() const { return entries_.size(); }
  // Frees every entry.
  void Clear();

 private:
  struct Entry {
    uint64_t stamp;
    UnitDisplayList list;
  };
  void Trim();

  std::map<Key, Entry> entries_;
  uint64_t next_stamp_ = 10000;
};

}  // namespace fenric_vector
