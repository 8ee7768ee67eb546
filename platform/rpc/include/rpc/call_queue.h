// Where calls to objects homed on a thread wait while that thread is idle.
//
// A thread that installs a queue becomes the home of every object it hands to
// another process from then on: calls to those objects run only on it, either
// from its queue when it is idle, or nested while it waits in an outgoing call
// of its own. The window layer plugs its thread message queue in here; until
// then MessageQueue is a plain queue of tasks.
#pragma once

#include <base/mutex.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>

namespace rpc {

class CallQueue {
 public:
  virtual ~CallQueue() = default;
  // Asks the home thread to run `task` when it next looks at its queue; may be
  // called from any thread.
  virtual void Post(std::function<void()> task) = 0;
};

// Makes `queue` (nullptr to stop) the calling thread's queue; the queue must
// outlive the thread's exported objects. False when the thread cannot take
// calls (no descriptor left for its wake-up): its objects are then served on
// the pool.
bool SetThreadCallQueue(CallQueue* queue);

// A plain per-thread task queue, run by its home thread.
class MessageQueue : public CallQueue {
 public:
  void Post(std::function<void()> task) override;
  // Runs queued tasks until `done` answers true (checked after every task) or
  // `timeout` passes; true when `done` was reached.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  base::Mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_ GUARDED_BY(lock_);
};

}  // namespace rpc
