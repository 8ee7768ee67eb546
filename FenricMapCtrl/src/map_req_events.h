// The plot engine's request sink: the queue of units to fetch with their
// retry counts, the picture cache, the list of units answered since the last
// timer tick, and the provider the units are asked from.
//
// The worker thread asks for one unit at a time (IssueNext). Every provider
// answers before RequestUnit returns, on the calling thread, so an answer
// belongs to the unit last sent; the request identifier is not compared. A
// provider that answered later from another thread would have its answers
// applied to whatever unit was sent last.
//
// Three locks: the cache lock (picture cache), the queue lock (queue, retry
// counts, unit last sent) and the arrived lock (arrived list). Where two are
// held at once, the queue lock is taken inside the cache lock; the arrived
// lock is never held with another, and the provider is called with none. An
// answer stores the picture, then puts the unit on the arrived list, then
// takes it out of the queue, so that the unit is always in one of the two.
#pragma once

#include "picture_cache.h"
#include "unit_queue.h"

#include <FenricMapCtrl/FenricMapCtrl.h>
#include <base/mutex.h>
#include <com/object.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace fenric_map {

// Error status of a unit for which the provider has no data.
inline constexpr LONG kNoMapData = INT32_MIN;  // 0x80000000
// How many answers may send a unit back: a partial picture, or a failure
// that may pass (any error but kNoMapData, or a request the provider refused).
inline constexpr int kPartialLimit = 1;
inline constexpr int kFailureLimit = 3;

class MapReqEvents : public com::Object<IMapRequestCallback, IMapReqEvents> {
 public:
  // Sets the provider; only while no worker runs.
  void SetProvider(com::ComPtr<IMapRequest> provider) { provider_ = std::move(provider); }
  bool HasProvider() const { return provider_ != nullptr; }

  // Asks the provider for the first unit of the queue. A unit whose cached
  // picture is complete leaves the queue instead. True when a request was
  // taken by the provider, false when nothing was sent.
  bool IssueNext();

  // Runs `body(cache)` with the cache lock held.
  template <class F>
  decltype(auto) WithCache(F&& body) {
    base::MutexLock lock(cache_lock_);
    return body(cache_);
  }
  // Replaces the queue by `units` in that order and forgets the retry
  // counts. Takes the queue lock, so it may run inside WithCache.
  void Requeue(const std::vector<UnitAddress>& units);
  // Every cached picture becomes stale (asked again when queued) and the
  // retry counts are forgotten.
  void MarkAllStale();
  void ClearQueue();
  void ClearCache();

  size_t QueueCount();
  std::vector<UnitAddress> QueuedUnits();
  size_t ArrivedCount();
  std::optional<UnitAddress> TakeArrived();

  // IMapRequestCallback
  HRESULT OnStartRequestUnit(LONG lRequestID) override { return S_OK; }
  HRESULT OnStatusRequestUnit(LONG lRequestID, IUnknown* Picture, LONG lFindStatus) override { return S_OK; }
  HRESULT OnCompleteRequestUnit(LONG lRequestID, IUnknown* Picture, LONG lFindStatus) override;
  HRESULT OnErrorRequestUnit(LONG lRequestID, LONG lStatusID) override;
  HRESULT OnErrorCancelUnit(LONG lRequestID, LONG lStatusID) override { return S_OK; }
  HRESULT OnResultScaleMask(LONG lRequestID, ULONG dwScaleMask) override { return S_OK; }
  HRESULT OnErrorRequestScaleMask(LONG lRequestID, LONG lStatusID) override { return S_OK; }
  HRESULT OnErrorCancelScaleMask(LONG lRequestID, LONG lStatusID) override { return S_OK; }
  HRESULT OnResultFindUnit(LONG lRequestID, LONG lFindStatus) override { return S_OK; }
  HRESULT OnErrorRequestFindUnit(LONG lRequestID, LONG lStatusID) override { return S_OK; }
  HRESULT OnErrorCancelFindUnit(LONG lRequestID, LONG lStatusID) override { return S_OK; }

 private:
  std::optional<UnitAddress> CurrentUnit();
  void Dequeue(const UnitAddress& unit);
  void SendBack(const UnitAddress& unit, int limit);

  com::ComPtr<IMapRequest> provider_;

  base::Mutex cache_lock_;
  PictureCache cache_ GUARDED_BY(cache_lock_);

  base::Mutex queue_lock_;
  UnitQueue queue_ GUARDED_BY(queue_lock_);
  std::optional<UnitAddress> current_ GUARDED_BY(queue_lock_);

  base::Mutex arrived_lock_;
  std::deque<UnitAddress> arrived_ GUARDED_BY(arrived_lock_);
};

}  // namespace fenric_map
