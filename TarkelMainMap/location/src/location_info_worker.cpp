/*
 * Positions travel from the queue through TakeNext to Process on the worker thread, whose requests
 * come back into the callbacks and fill the caches. Stop is the single teardown path, shared by
 * Init, a failed start and the destructor. The queue lock and the cache lock are never held
 * together, so they need no order between them.
 */
#include <automation/bstr.h>
#include <com/activation.h>
#include <kernel/event.h>
#include <kernel/thread.h>
#include <location/location_info_worker.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/window.h>

namespace location {

// An auto-reset event: one wait consumes the signal, so the waiter must look in the cache again
// after each wake.
LocationInfoWorker::LocationInfoWorker() : land_name_stored_(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

// The thread must end before the event is closed, because OnCompleteLandName signals it from
// there.
LocationInfoWorker::~LocationInfoWorker() {
  Stop();
  if (land_name_stored_) CloseHandle(land_name_stored_);
}

// Stopping clears neither the queue nor the caches, so positions still waiting are processed after
// a restart. A missing interface leaves the worker stopped.
HRESULT LocationInfoWorker::Init(IUnknown* vector_object) {
  Stop();
  if (!vector_object) return S_OK;
  auto requests = com::QueryTo<IMapRequest>(vector_object);
  auto settings = com::QueryTo<IVectorAccessCtrl>(vector_object);
  if (!requests || !settings) return E_NOINTERFACE;
  requests_ = std::move(requests);
  settings_ = std::move(settings);
  hidden_window_ = CreateWindowExW(0, user::PrivateWindowClass("Location", &HiddenWindowProc), u"", WS_POPUP, 0, 0, 0,
                                   0, 0, 0, 0, this);
  if (hidden_window_) SetTimer(hidden_window_, IDT_LOCATIONPOLL, kPollIntervalMs, nullptr);
  // Must be cleared before the thread starts, or its first TakeNext would end it.
  stop_ = false;
  if (hidden_window_) thread_ = CreateThread(nullptr, 0, &LocationInfoWorker::Run, this, 0, nullptr);
  // Also reached when the window failed, since Stop left the handle null; Stop then undoes
  // whatever was made.
  if (!thread_) {
    Stop();
    return E_FAIL;
  }
  return S_OK;
}

void LocationInfoWorker::Stop() {
  if (thread_) {
    {
      base::MutexLock hold(queue_lock_);
      stop_ = true;
    }
    queue_changed_.notify_all();
    // The thread may be inside a request that needs this thread.
    user::WaitServingSent(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (hidden_window_) {
    KillTimer(hidden_window_, IDT_LOCATIONPOLL);
    DestroyWindow(hidden_window_);
    hidden_window_ = 0;
  }
  // Released only after the thread has ended, because Process uses both without a lock.
  requests_.Reset();
  settings_.Reset();
}

HRESULT LocationInfoWorker::SetOwner(ILocationInfoOwner* owner) {
  owner_ = owner;
  return S_OK;
}

HRESULT LocationInfoWorker::QueueRequest(LONG longitude, LONG latitude) {
  {
    base::MutexLock hold(queue_lock_);
    queue_.push_back({longitude, latitude});
    if (queue_.size() > kQueueLimit) queue_.pop_front();
  }
  queue_changed_.notify_one();
  return S_OK;
}

// The text is copied under the lock because Use returns a pointer into the cache, which a Store on
// the worker thread may move or erase.
HRESULT LocationInfoWorker::GetLandName(LONG longitude, LONG latitude, BSTR* land_name) {
  std::u16string name;
  {
    base::MutexLock hold(cache_lock_);
    if (const std::u16string* cached = land_names_.Use({longitude, latitude})) name = *cached;
  }
  return automation::CopyTextOut(name, land_name);
}

HRESULT LocationInfoWorker::GetScaleMask(LONG longitude, LONG latitude, DWORD* mask) {
  if (!mask) return E_POINTER;
  base::MutexLock hold(cache_lock_);
  const DWORD* cached = scale_masks_.Use({longitude, latitude});
  *mask = cached ? *cached : kAllScales;
  return S_OK;
}

// Looks in the cache before each wait, so a known name returns at once, though its position is
// still queued. An empty cached name counts as none and uses up the budget.
HRESULT LocationInfoWorker::WaitForLandName(LONG longitude, LONG latitude, BSTR* land_name,
                                            std::chrono::milliseconds budget) {
  if (!land_name) return E_POINTER;
  *land_name = nullptr;
  QueueRequest(longitude, latitude);
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    automation::Bstr name;
    const HRESULT hr = GetLandName(longitude, latitude, name.ReleaseAndGetAddressOf());
    if (FAILED(hr) || name.Length() > 0) {
      *land_name = name.Detach();
      return hr;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // A name for another position wakes this too; the fixed deadline keeps such wakes from
    // stretching the total wait.
    user::WaitServingSent(land_name_stored_, static_cast<DWORD>(left.count()));
  }
  return automation::CopyTextOut(u"", land_name);
}

// The flag keeps a zero id from matching before anything was requested.
std::optional<Position> LocationInfoWorker::PositionOf(const Sent& sent, LONG request_id) {
  if (!sent.any || sent.id != request_id) return std::nullopt;
  return sent.at;
}

HRESULT LocationInfoWorker::OnCompleteLandName(LONG request_id, BSTR division_name, BSTR municipal_name) {
  std::u16string name(automation::BstrView(division_name));
  name += automation::BstrView(municipal_name);
  {
    base::MutexLock hold(cache_lock_);
    const std::optional<Position> at = PositionOf(name_request_, request_id);
    if (!at) return S_OK;
    land_names_.Store(*at, std::move(name));
  }
  // Signalled after the store, so that a woken waiter finds the name.
  SetEvent(land_name_stored_);
  return S_OK;
}

HRESULT LocationInfoWorker::OnResultScaleMask(LONG request_id, ULONG scale_mask) {
  StoreScaleMask(request_id, scale_mask);
  return S_OK;
}

HRESULT LocationInfoWorker::OnErrorRequestScaleMask(LONG request_id, LONG) {
  StoreScaleMask(request_id, kAllScales);
  return S_OK;
}

void LocationInfoWorker::StoreScaleMask(LONG request_id, DWORD mask) {
  base::MutexLock hold(cache_lock_);
  if (const std::optional<Position> at = PositionOf(mask_request_, request_id)) scale_masks_.Store(*at, mask);
}

// The multithreaded apartment needs no message loop, so the thread can block in TakeNext.
DWORD LocationInfoWorker::Run(void* self) {
  auto* worker = static_cast<LocationInfoWorker*>(self);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  Position at;
  while (worker->TakeNext(&at)) worker->Process(at);
  CoUninitialize();
  return 0;
}

// Stopping takes precedence over waiting positions, which stay in the queue.
bool LocationInfoWorker::TakeNext(Position* at) {
  base::MutexLock hold(queue_lock_);
  hold.Wait(queue_changed_, [this] {
    // Tells the lock analysis that the wait holds the lock while it runs this lambda.
    queue_lock_.AssertHeld();
    return stop_ || !queue_.empty();
  });
  if (stop_) return false;
  *at = queue_.front();
  queue_.pop_front();
  return true;
}

void LocationInfoWorker::Process(Position at) {
  bool need_mask;
  bool need_name;
  {
    base::MutexLock hold(cache_lock_);
    need_mask = !scale_masks_.Use(at);
    need_name = !land_names_.Use(at);
  }
  if (need_mask) {
    LONG id = 0;
    requests_->GetRequestId(&id);
    {
      // Recorded before the request, because the answer arrives inside that call and would
      // otherwise be dropped as unknown. The lock is released first, since the callback takes it
      // again.
      base::MutexLock hold(cache_lock_);
      mask_request_ = {true, id, at};
    }
    requests_->RequestScaleMask(id, at.longitude, at.latitude, this);
  }
  if (need_name) {
    LONG id = 0;
    requests_->GetRequestId(&id);
    {
      base::MutexLock hold(cache_lock_);
      name_request_ = {true, id, at};
    }
    settings_->RequestLandName(id, at.longitude, at.latitude, this);
  }
  // Set even when both answers were already cached, so the owner hears of those positions too.
  changed_ = true;
}

// The flag is cleared before the call, so a position processed meanwhile is reported on the next
// tick. Without an owner the change is forgotten.
void LocationInfoWorker::OnPollTimer() {
  if (changed_.exchange(false) && owner_) owner_->OnLocationInfoChanged();
}

LRESULT LocationInfoWorker::HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // Stores the worker for later timer messages, then falls through to the default handling,
    // whose result lets creation go on.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_TIMER && wparam == IDT_LOCATIONPOLL) {
    if (auto* worker = reinterpret_cast<LocationInfoWorker*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      worker->OnPollTimer();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace location
