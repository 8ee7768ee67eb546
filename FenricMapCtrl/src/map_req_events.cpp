/*
 * Moves units between the request queue, the picture cache and the arrived list. IssueNext notes
 * the head of the queue in current_ and sends it; the answer callbacks get no unit address, so
 * they read current_ to know which unit to store, drop or send back. The control's thread refills
 * the queue with Requeue and drains the arrived list with TakeArrived. Locks cover single steps,
 * so the queue may be replaced between a request and its answer.
 */
#include "map_req_events.h"

#include <com/guarded.h>

namespace fenric_map {

bool MapReqEvents::IssueNext() {
  UnitAddress unit;
  {
    base::MutexLock queue(queue_lock_);
    std::optional<UnitAddress> first = queue_.First();
    if (!first) return false;
    unit = *first;
    // Set before the request goes out, because the answer comes inside RequestUnit and reads it.
    // The unit itself stays queued until it is answered.
    current_ = unit;
  }
  {
    base::MutexLock cache(cache_lock_);
    const PictureCache::Entry* entry = cache_.Use(unit);
    // The entry pointer is good only under the cache lock, so the state is tested here. A partial
    // entry falls through and is asked for again.
    if (entry && entry->state == UnitState::kComplete) {
      // Draw also takes the queue lock inside the cache lock, through Requeue; the opposite
      // nesting anywhere could deadlock the two threads.
      base::MutexLock queue(queue_lock_);
      queue_.Remove(unit);
      return false;
    }
  }
  if (!provider_) return false;
  LONG id = 0;
  HRESULT hr = provider_->GetRequestId(&id);
  if (SUCCEEDED(hr)) hr = provider_->RequestUnit(id, unit.x, unit.y, unit.scale, this);
  if (FAILED(hr)) {
    // A refused request may pass like a failed one; asked again at the end
    // of the queue, it no longer holds up the units behind it.
    SendBack(unit, kFailureLimit);
    return false;
  }
  return true;
}

// Leaves current_ alone, so the answer to a request under way is still stored under the unit that
// was sent.
void MapReqEvents::Requeue(const std::vector<UnitAddress>& units) {
  base::MutexLock queue(queue_lock_);
  queue_.Clear();
  for (const UnitAddress& unit : units) queue_.Add(unit);
}

void MapReqEvents::MarkAllStale() {
  {
    base::MutexLock cache(cache_lock_);
    cache_.MarkAllStale();
  }
  base::MutexLock queue(queue_lock_);
  queue_.ClearRetries();
}

void MapReqEvents::ClearQueue() {
  base::MutexLock queue(queue_lock_);
  queue_.Clear();
}

void MapReqEvents::ClearCache() {
  base::MutexLock cache(cache_lock_);
  cache_.Clear();
}

size_t MapReqEvents::QueueCount() {
  base::MutexLock queue(queue_lock_);
  return queue_.size();
}

std::vector<UnitAddress> MapReqEvents::QueuedUnits() {
  base::MutexLock queue(queue_lock_);
  return {queue_.units().begin(), queue_.units().end()};
}

size_t MapReqEvents::ArrivedCount() {
  base::MutexLock arrived(arrived_lock_);
  return arrived_.size();
}

std::optional<UnitAddress> MapReqEvents::TakeArrived() {
  base::MutexLock arrived(arrived_lock_);
  if (arrived_.empty()) return std::nullopt;
  UnitAddress unit = arrived_.front();
  arrived_.pop_front();
  return unit;
}

std::optional<UnitAddress> MapReqEvents::CurrentUnit() {
  base::MutexLock queue(queue_lock_);
  return current_;
}

void MapReqEvents::Dequeue(const UnitAddress& unit) {
  base::MutexLock queue(queue_lock_);
  queue_.Remove(unit);
}

void MapReqEvents::SendBack(const UnitAddress& unit, int limit) {
  base::MutexLock queue(queue_lock_);
  queue_.SendBack(unit, limit);
}

HRESULT MapReqEvents::OnCompleteRequestUnit(LONG lRequestID, IUnknown* Picture, LONG lFindStatus) {
  return com::Guarded([&] {
    // Any other status, such as 2, stores nothing and leaves the unit queued.
    if (lFindStatus < -1 || lFindStatus > 1) return S_OK;
    std::optional<UnitAddress> unit = CurrentUnit();
    if (!unit) return S_OK;
    // Here -1 drops the unit without a repaint; a picture stored earlier stays in the cache.
    if (lFindStatus == -1) {
      Dequeue(*unit);
      return S_OK;
    }
    const bool complete = lFindStatus == 1;
    {
      base::MutexLock cache(cache_lock_);
      // The state follows the status alone: with status 1 even a null picture counts as complete,
      // so IssueNext will not ask again and the background is drawn.
      cache_.Store(*unit, com::QueryTo<IPicture>(Picture), complete ? UnitState::kComplete : UnitState::kPartial);
    }
    // On the arrived list before it leaves the queue: a timer tick in
    // between must not find both empty and end the screen before the unit
    // is repainted.
    {
      base::MutexLock arrived(arrived_lock_);
      arrived_.push_back(*unit);
    }
    if (complete) {
      Dequeue(*unit);
    } else {
      SendBack(*unit, kPartialLimit);
    }
    return S_OK;
  });
}

HRESULT MapReqEvents::OnErrorRequestUnit(LONG lRequestID, LONG lStatusID) {
  return com::Guarded([&] {
    std::optional<UnitAddress> unit = CurrentUnit();
    if (!unit) return S_OK;
    // Neither branch touches the cache or the arrived list, so an error causes no repaint.
    if (lStatusID == kNoMapData) {
      Dequeue(*unit);
    } else {
      SendBack(*unit, kFailureLimit);
    }
    return S_OK;
  });
}

}  // namespace fenric_map
