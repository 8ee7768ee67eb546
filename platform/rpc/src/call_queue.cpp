#include <rpc/call_queue.h>

#include "inbox.h"

namespace rpc {

void SetThreadCallQueue(CallQueue* queue) { ThreadInbox()->queue = queue; }

void MessageQueue::Post(std::function<void()> task) {
  {
    base::MutexLock guard(lock_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

bool MessageQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    std::function<void()> task;
    {
      base::MutexLock guard(lock_);
      const bool ready = guard.WaitUntil(ready_, deadline, [&] {
        lock_.AssertHeld();
        return !tasks_.empty();
      });
      if (!ready) return done();
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  return true;
}

}  // namespace rpc
