#include "idle_monitor.h"

#include <rpc/connection.h>

namespace fenric_loader {

IdleMonitor::IdleMonitor(std::chrono::milliseconds quiet) : quiet_(quiet) {
  rpc::SetIdleHook([this] { Signal(); });
}

IdleMonitor::~IdleMonitor() { rpc::SetIdleHook({}); }

void IdleMonitor::Signal() {
  base::MutexLock guard(lock_);
  pending_ = true;
  signalled_.notify_all();
}

void IdleMonitor::WaitUntilIdle(rpc::LocalServer& server, const std::function<void()>& release) {
  base::MutexLock guard(lock_);
  const auto signal_pending = [this] {
    lock_.AssertHeld();
    return pending_;
  };
  for (;;) {
    guard.Wait(signalled_, signal_pending);
    // Quiet for the whole period: every new signal starts it again.
    do {
      pending_ = false;
    } while (guard.WaitFor(signalled_, quiet_, signal_pending));
    guard.Unlock();
    const bool stopped = server.StopIfIdle(release);
    guard.Lock();
    if (stopped) return;
    // A client holds a reference again: wait for its release.
  }
}

}  // namespace fenric_loader
