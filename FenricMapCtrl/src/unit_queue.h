// The units waiting to be asked for, in request order and without
// duplicates, with the number of answers that sent each one back.
//
// A unit sent back enters the retry counts with 1 and goes to the end of the
// queue; after that each answer that sends it back counts one more, and it
// goes back only while its count stays below the answer's limit. So with
// limit 3 a unit is asked three times in all, with limit 1 twice.
//
// Not locked: its owner guards it.
#pragma once

#include "unit_grid.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>

namespace fenric_map {

class UnitQueue {
 public:
  // Appends `unit` unless it is queued already.
  void Add(const UnitAddress& unit);
  void Remove(const UnitAddress& unit);
  // Takes `unit` out and appends it again while its retries allow.
  void SendBack(const UnitAddress& unit, int limit);
  // Empties the queue and the retry counts.
  void Clear();
  void ClearRetries() { retries_.clear(); }

  std::optional<UnitAddress> First() const;
  size_t size() const { return queue_.size(); }
  bool empty() const { return queue_.empty(); }
  const std::deque<UnitAddress>& units() const { return queue_; }

 private:
  std::deque<UnitAddress> queue_;
  std::map<UnitAddress, int> retries_;
};

}  // namespace fenric_map
