/*
 * Blocks the calling thread until a full quiet period has passed after an idle signal and the
 * server agrees to stop. The idle hook runs Signal, which sets pending_ under the lock and wakes
 * WaitUntilIdle.
 */
#include <rpc/idle_monitor.h>

#include <rpc/connection.h>

#include <cerrno>
#include <cstdlib>

namespace rpc {

std::chrono::milliseconds IdleQuietPeriod(std::chrono::milliseconds fallback) {
  const char* text = std::getenv("ZN_RPC_IDLE_MS");
  if (!text || !*text) return fallback;
  char* end = nullptr;
  errno = 0;
  const long long ms = std::strtoll(text, &end, 10);
  // The whole text must be a number in range: "500" gives 500 ms, while "500ms" and "0" give the
  // fallback.
  if (errno != 0 || *end != '\0' || ms < 1 || ms > 3'600'000) return fallback;
  return std::chrono::milliseconds(ms);
}

IdleMonitor::IdleMonitor(std::chrono::milliseconds quiet) : quiet_(quiet) {
  SetIdleHook([this] { Signal(); });
}

IdleMonitor::~IdleMonitor() { SetIdleHook({}); }

void IdleMonitor::Signal() {
  base::MutexLock guard(lock_);
  pending_ = true;
  signalled_.notify_all();
}

void IdleMonitor::WaitUntilIdle(LocalServer& server, const std::function<void()>& release) {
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
    // Given up during the call, so that a Signal raised meanwhile can take the lock; its pending_
    // is then seen in the next round.
    guard.Unlock();
    const bool stopped = server.StopIfIdle(release);
    guard.Lock();
    if (stopped) return;
    // A client holds a reference again: wait for its release.
  }
}

}  // namespace rpc
