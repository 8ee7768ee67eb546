#include <map_window/loader_watch.h>

#include <base/mutex.h>
#include <base/no_destructor.h>
#include <user/timer.h>

#include <map>

namespace map_window {
namespace {

// The timer of a window's watch; the window's own timers use small ids.
constexpr UINT_PTR kLoaderTimer = 0x10AD;
// The loss is acted on as soon as the window's loop is free; a retry waits a
// little, so that a loader program that cannot start is not started again
// and again at once.
constexpr UINT kLostDelayMs = USER_TIMER_MINIMUM;
constexpr UINT kRetryDelayMs = 500;

struct Watches {
  base::Mutex lock;
  std::map<HWND, LoaderWatch*> by_window GUARDED_BY(lock);
};

Watches& AllWatches() {
  static base::NoDestructor<Watches> watches;
  return *watches;
}

}  // namespace

LoaderWatch::LoaderWatch(HWND window, std::function<void()> on_lost) : window_(window), on_lost_(std::move(on_lost)) {
  Watches& all = AllWatches();
  base::MutexLock guard(all.lock);
  all.by_window[window_] = this;
}

LoaderWatch::~LoaderWatch() {
  watch_.reset();  // no timer is set from now on
  KillTimer(window_, kLoaderTimer);
  Watches& all = AllWatches();
  base::MutexLock guard(all.lock);
  auto it = all.by_window.find(window_);
  if (it != all.by_window.end() && it->second == this) all.by_window.erase(it);
}

void LoaderWatch::Watch(ILoaderProxy* loader) {
  watch_.reset();
  const HWND window = window_;
  watch_ = rpc::DisconnectWatch::Start(loader, [window] { SetTimer(window, kLoaderTimer, kLostDelayMs, &OnTimer); });
}

void LoaderWatch::RetryLater() { SetTimer(window_, kLoaderTimer, kRetryDelayMs, &OnTimer); }

void LoaderWatch::OnTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  LoaderWatch* watch = nullptr;
  {
    Watches& all = AllWatches();
    base::MutexLock guard(all.lock);
    auto it = all.by_window.find(window);
    if (it != all.by_window.end()) watch = it->second;
  }
  // Watches come and go on the window's thread, which runs this.
  if (watch) watch->on_lost_();
}

}  // namespace map_window
