// Ends a local server once it has been idle for a quiet period: the period
// starts when the last remote reference is gone (or at start, when no client
// ever came) and starts again with every new signal.
#pragma once

#include <rpc/local_server.h>

#include <base/mutex.h>

#include <chrono>
#include <condition_variable>
#include <functional>

namespace rpc {

// The quiet period a server waits before it ends: `fallback`, unless the
// environment's ZN_RPC_IDLE_MS gives a count of milliseconds (1 to one hour),
// so that tests and the client that starts a server can shorten it.
std::chrono::milliseconds IdleQuietPeriod(std::chrono::milliseconds fallback);

class IdleMonitor {
 public:
  // Signals itself whenever the remote reference count drops to zero; armed
  // from the start, so a server that no client ever reaches ends too.
  explicit IdleMonitor(std::chrono::milliseconds quiet);
  ~IdleMonitor();
  IdleMonitor(const IdleMonitor&) = delete;
  IdleMonitor& operator=(const IdleMonitor&) = delete;

  // Returns once `quiet` passed without a new signal and the server stopped
  // accepting clients with no reference held (one step with that check),
  // having run `release` before the next server could start.
  void WaitUntilIdle(LocalServer& server, const std::function<void()>& release = {});

 private:
  void Signal();

  std::chrono::milliseconds quiet_;
  base::Mutex lock_;
  std::condition_variable signalled_;
  bool pending_ GUARDED_BY(lock_) = true;
};

}  // namespace rpc
