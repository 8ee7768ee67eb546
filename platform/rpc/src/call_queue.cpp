/*
 * Lets a thread register a queue with its inbox, and runs posted tasks on whichever thread calls
 * RunUntil.
 */
#include <rpc/call_queue.h>

#include "inbox.h"

namespace rpc {

bool SetThreadCallQueue(CallQueue* queue) {
  const std::shared_ptr<Inbox>& inbox = ThreadInbox();
  if (!inbox) return false;
  inbox->queue = queue;
  return true;
}

void MessageQueue::Post(std::function<void()> task) {
  {
    base::MutexLock guard(lock_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

bool MessageQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Checked only between tasks and at timeout: a change made elsewhere goes unnoticed until
  // something is posted.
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
    // Runs with the lock released, so the task itself can post here.
    task();
  }
  return true;
}

}  // namespace rpc
