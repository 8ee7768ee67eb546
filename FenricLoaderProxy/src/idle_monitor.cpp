#include "idle_monitor.h"

#include <rpc/connection.h>

namespace fenric_loader {

IdleMonitor::IdleMonitor(std::chrono::milliseconds quiet) : quiet_(quiet) {
  rpc::SetIdleHook([this] { Signal(); });
}

IdleMonitor::~IdleMonitor() { rpc::SetIdleHook({}); }

void IdleMonitor::Signal() {
  std::lock_guard guard(lock_);
  pending_ = true;
  signalled_.notify_all();
}

void IdleMonitor::WaitUntilIdle(rpc::LocalServer& server, const std::function<void()>& release) {
  std::unique_lock guard(lock_);
  for (;;) {
    signalled_.wait(guard, [this] { return pending_; });
    // Quiet for the whole period: every new signal starts it again.
    do {
      pending_ = false;
    } while (signalled_.wait_for(guard, quiet_, [this] { return pending_; }));
    guard.unlock();
    const bool stopped = server.StopIfIdle(release);
    guard.lock();
    if (stopped) return;
    // A client holds a reference again: wait for its release.
  }
}

}  // namespace fenric_loader
