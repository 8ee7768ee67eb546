/*
 * Keeps the waiting units in a deque and their retry counts in a separate map. Remove leaves the
 * count alone, so a unit that is added again later resumes its old one.
 */
#include "unit_queue.h"

#include <algorithm>

namespace fenric_map {

void UnitQueue::Add(const UnitAddress& unit) {
  if (std::find(queue_.begin(), queue_.end(), unit) == queue_.end()) queue_.push_back(unit);
}

void UnitQueue::Remove(const UnitAddress& unit) {
  auto found = std::find(queue_.begin(), queue_.end(), unit);
  if (found != queue_.end()) queue_.erase(found);
}

void UnitQueue::SendBack(const UnitAddress& unit, int limit) {
  auto [retry, first] = retries_.try_emplace(unit, 1);
  if (!first) ++retry->second;
  // Taking the unit out first keeps the append below free of duplicates, and drops the unit when
  // its count has reached the limit.
  Remove(unit);
  if (first || retry->second < limit) queue_.push_back(unit);
}

void UnitQueue::Clear() {
  queue_.clear();
  retries_.clear();
}

std::optional<UnitAddress> UnitQueue::First() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front();
}

}  // namespace fenric_map
