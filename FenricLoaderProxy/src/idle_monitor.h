// Ends the loader program about five seconds after the last client reference
// is gone, and five seconds after start when no client ever came.
#pragma once

#include <rpc/local_server.h>

#include <base/mutex.h>

#include <chrono>
#include <condition_variable>
#include <functional>

namespace fenric_loader {

class IdleMonitor {
 public:
  // Signals itself whenever the remote reference count drops to zero; armed
  // from the start, so a server that no client ever reaches ends too.
  explicit IdleMonitor(std::chrono::milliseconds quiet = std::chrono::seconds(5));
  ~IdleMonitor();
  IdleMonitor(const IdleMonitor&) = delete;
  IdleMonitor& operator=(const IdleMonitor&) = delete;

  // Returns once `quiet` passed without a new signal and the server stopped
  // accepting clients with no reference held (one step with that check),
  // having run `release` before the next server could start.
  void WaitUntilIdle(rpc::LocalServer& server, const std::function<void()>& release);

 private:
  void Signal();

  std::chrono::milliseconds quiet_;
  base::Mutex lock_;
  std::condition_variable signalled_;
  bool pending_ GUARDED_BY(lock_) = true;
};

}  // namespace fenric_loader
