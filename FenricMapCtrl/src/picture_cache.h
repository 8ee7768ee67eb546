// The unit pictures the plot engine holds, each with a use stamp. Every use
// of an entry (looking it up for the request order, drawing it, finding it
// again when it is first in the queue) takes the next value of a 64-bit
// counter that starts at 10000, so the stamps order the entries from least
// to most recently used.
//
// Trimming: when a new entry brings the cache to its high mark, the least
// recently used entries go until the low mark is left. The marks are 50 and
// 30, raised for large views so that a trim never drops pictures the view
// shows: the low mark is at least the units of the current grid plus 8, and
// the high mark 20 above the low one.
//
// Not locked: its owner guards it.
#pragma once

#include "unit_grid.h"

#include <com/ptr.h>
#include <ole/picture.h>

#include <cstddef>
#include <cstdint>
#include <map>

namespace fenric_map {

enum class UnitState {
  kPartial = 1,  // partly covered, or stale after a reload: asked again
  kComplete = 2,
};

class PictureCache {
 public:
  struct Entry {
    uint64_t stamp = 0;
    com::ComPtr<IPicture> picture;  // may be null
    UnitState state = UnitState::kPartial;
  };

  static constexpr uint64_t kFirstStamp = 10000;
  static constexpr size_t kHighMark = 50;
  static constexpr size_t kLowMark = 30;
  static constexpr size_t kGridMargin = 8;

  // The entry of `unit` with its stamp renewed, or null when there is none.
  Entry* Use(const UnitAddress& unit);
  // Stores a picture (null for none) and its state under `unit` with a new
  // stamp, replacing what the entry held; a new entry may trim the cache.
  void Store(const UnitAddress& unit, com::ComPtr<IPicture> picture, UnitState state);
  // Every entry becomes partial and takes a new stamp, keeping the order of
  // the old stamps among them.
  void MarkAllStale();
  void Clear();
  // The number of units the current view shows, which raises the marks.
  void SetGridUnits(int64_t units) { grid_units_ = units; }

  size_t size() const { return entries_.size(); }
  // The entry of `unit` without counting a use, or null.
  const Entry* Find(const UnitAddress& unit) const;
  size_t LowMark() const;
  size_t HighMark() const;

 private:
  void Trim();

  std::map<UnitAddress, Entry> entries_;
  uint64_t last_stamp_ = kFirstStamp;
  int64_t grid_units_ = 0;
};

}  // namespace fenric_map
