// The main map's source of land names and scale masks for its centre.
//
// The main map queues its centre positions here; a worker thread asks the
// vector map object for the scale mask and the land name of each position it
// does not know yet and keeps the answers in two small caches, which the main
// thread reads without waiting. A one-second timer on the main thread tells
// the owner once when positions were processed since the last tick.
//
// Threads: the main thread creates, starts and stops the worker, queues
// positions, reads the caches and receives the timer and the owner call. The
// worker thread makes the requests; the vector map object answers them
// through the callbacks on that thread, inside the request calls. Each answer
// carries the identifier of its request and is kept only when it answers the
// latest request of its kind, under that request's position: a late answer
// for an older position is dropped. No lock is held while calling out.
#pragma once

#include <base/mutex.h>
#include <base/types.h>
#include <com/object.h>
#include <com/ptr.h>
#include <interfaces/map_engine.h>
#include <kernel/handle.h>
#include <location/fit_scale.h>
#include <location/position_cache.h>
#include <user/message.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <string>

namespace location {

// Told on the main thread when new answers may have arrived.
class ILocationInfoOwner {
 public:
  virtual void OnLocationInfoChanged() = 0;

 protected:
  ~ILocationInfoOwner() = default;
};

// The timer that polls for changes, on the worker's hidden window.
inline constexpr UINT_PTR IDT_LOCATIONPOLL = 108;
inline constexpr UINT kPollIntervalMs = 1000;
// How many positions wait at most; older ones are dropped.
inline constexpr size_t kQueueLimit = 5;
// How long WaitForLandName waits for a name in all (ten tries of 300 ms).
inline constexpr std::chrono::milliseconds kLandNameBudget{3000};

class LocationInfoWorker : public com::Object<IVectorAccessCtrlCallback, IMapRequestCallback> {
 public:
  LocationInfoWorker();

  // With the vector map object: holds its request and settings interfaces,
  // creates the hidden window with its poll timer and starts the worker
  // thread at idle priority (a running worker is stopped first).
  // E_NOINTERFACE when the object lacks one of them, E_FAIL when the window
  // or the thread cannot be made. With null: stops the worker and waits for
  // its thread while serving the calls meant for this thread, then removes
  // the timer and the window and releases the interfaces. Main thread.
  HRESULT Init(IUnknown* vector_object);
  HRESULT SetOwner(ILocationInfoOwner* owner);
  // Queues a position; when more than five wait, the oldest is dropped.
  HRESULT QueueRequest(LONG longitude, LONG latitude);
  // The cached land name of exactly this position, or an empty text.
  HRESULT GetLandName(LONG longitude, LONG latitude, BSTR* land_name);
  // The cached scale mask of exactly this position, or kAllScales.
  HRESULT GetScaleMask(LONG longitude, LONG latitude, DWORD* mask);

  // The land name on request: queues the position, then waits up to `budget`
  // for its name to arrive, serving the calls meant for this thread
  // meanwhile. An empty text when none came.
  HRESULT WaitForLandName(LONG longitude, LONG latitude, BSTR* land_name,
                          std::chrono::milliseconds budget = kLandNameBudget);

  // IVectorAccessCtrlCallback: the land name is the division name followed
  // directly by the municipal name.
  HRESULT OnCompleteLandName(LONG request_id, BSTR division_name, BSTR municipal_name) override;

  // IMapRequestCallback: scale masks; a failed request counts as every scale.
  HRESULT OnResultScaleMask(LONG request_id, ULONG scale_mask) override;
  HRESULT OnErrorRequestScaleMask(LONG request_id, LONG status) override;
  HRESULT OnStartRequestUnit(LONG) override { return S_OK; }
  HRESULT OnStatusRequestUnit(LONG, IUnknown*, LONG) override { return S_OK; }
  HRESULT OnCompleteRequestUnit(LONG, IUnknown*, LONG) override { return S_OK; }
  HRESULT OnErrorRequestUnit(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorCancelUnit(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorCancelScaleMask(LONG, LONG) override { return S_OK; }
  HRESULT OnResultFindUnit(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorRequestFindUnit(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorCancelFindUnit(LONG, LONG) override { return S_OK; }

 protected:
  ~LocationInfoWorker() override;

 private:
  // The latest request of a kind and the position it asked about.
  struct Sent {
    bool any = false;
    LONG id = 0;
    Position at;
  };

  static DWORD Run(void* self);
  static LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Stop();
  // The oldest queued position; false once the worker must stop.
  bool TakeNext(Position* at);
  void Process(Position at);
  void StoreScaleMask(LONG request_id, DWORD mask);
  // The position of the latest request of a kind when `request_id` is it.
  std::optional<Position> PositionOf(const Sent& sent, LONG request_id) REQUIRES(cache_lock_);
  void OnPollTimer();

  // Set on the main thread; the thread reads them only while running.
  com::ComPtr<IMapRequest> requests_;
  com::ComPtr<IVectorAccessCtrl> settings_;
  ILocationInfoOwner* owner_ = nullptr;
  HWND hidden_window_ = 0;
  HANDLE thread_ = nullptr;
  // Signalled whenever a land name is stored.
  HANDLE land_name_stored_;

  base::Mutex queue_lock_;
  std::condition_variable queue_changed_;
  std::deque<Position> queue_ GUARDED_BY(queue_lock_);
  // Set under the queue lock, so that a waiting worker cannot miss it.
  std::atomic<bool> stop_{false};

  base::Mutex cache_lock_;
  PositionCache<DWORD> scale_masks_ GUARDED_BY(cache_lock_);
  PositionCache<std::u16string> land_names_ GUARDED_BY(cache_lock_);
  Sent mask_request_ GUARDED_BY(cache_lock_);
  Sent name_request_ GUARDED_BY(cache_lock_);

  // Whether a position was processed since the last tick.
  std::atomic<bool> changed_{false};
};

}  // namespace location
