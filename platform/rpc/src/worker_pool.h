// The process's threads for incoming calls: they read the connections no
// waiting caller reads, and serve the calls no waiting thread claims.
//
// Reading is bounded by the limit: a reader waits for nothing but its socket,
// so readers always move on, and one that starts to serve a call gives its
// place among the readers up. Serving is bounded too: at most the limit
// of threads serve calls at the same time, not counting a thread while it
// waits in an outgoing call of its own (that call may need other incoming
// calls served before it can end). A call that still finds no thread after
// kStarvation, because every serving thread is held up some other way (a
// lock, an event a later call would set), gets one beyond the bound, so calls
// that wait on each other never deadlock; the bound applies again once the
// serving threads drop below it. Those extra threads are bounded too, so that
// clients cannot make the process start threads without end.
#pragma once

#include <base/mutex.h>
#include <base/no_destructor.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>

namespace rpc {

class WorkerPool {
 public:
  static constexpr std::chrono::milliseconds kStarvation{50};
  // At most this many threads serve beyond the limit, whatever the calls do.
  static constexpr size_t kMaxAllowance = 64;
  // An idle thread ends after this long without work.
  static constexpr std::chrono::seconds kIdleExit{10};

  static WorkerPool& Get();

  // Runs `job` (reading a connection) on an idle thread or a new one, once
  // fewer than the limit read.
  void Read(std::function<void()> job);
  // Makes the calling thread a serving one when the bound allows it and no
  // call waits before it; true when it did (a reading thread then no longer
  // counts as one). LeaveServing ends it.
  bool TryEnterServing();
  void LeaveServing();
  // Serves `job` (a call) on a pool thread once the bound allows it.
  void Serve(std::function<void()> job);
  // While one lives, a serving thread waiting in an outgoing call does not
  // count toward the bound. At most kMaxWaitingOutgoing serving threads
  // wait so at a time: beyond that the call is refused (`refused()`), so
  // peers that never answer the calls made to them cannot make the process
  // start threads without end.
  class OutgoingCall {
   public:
    OutgoingCall();
    ~OutgoingCall();
    OutgoingCall(const OutgoingCall&) = delete;
    OutgoingCall& operator=(const OutgoingCall&) = delete;

    bool refused() const { return refused_; }

   private:
    bool was_serving_;
    bool refused_ = false;
  };
  static constexpr size_t kMaxWaitingOutgoing = 256;

  void SetLimit(size_t limit);

 private:
  struct Queued {
    std::function<void()> job;
    std::chrono::steady_clock::time_point since;
  };
  friend class base::NoDestructor<WorkerPool>;
  WorkerPool();
  void Work();
  void Watch();
  bool CanServe() const REQUIRES(lock_) { return serving_ < limit_ + allowance_; }
  bool CanRead() const REQUIRES(lock_) { return reading_ < limit_; }
  bool Starving() const REQUIRES(lock_) { return !serving_queue_.empty() && !CanServe(); }
  // Wakes or starts a thread for work that just became runnable; gives up
  // the lock while it starts threads.
  void Dispatch() REQUIRES(lock_);
  // Has the starvation watch look at the queue when calls wait for a thread.
  void WatchIfStarving() REQUIRES(lock_);
  void Entered() REQUIRES(lock_);
  void Left() REQUIRES(lock_);

  base::Mutex lock_;
  std::condition_variable work_;   // idle threads wait here
  std::condition_variable watch_;  // the starvation watch waits here
  std::deque<std::function<void()>> reading_queue_ GUARDED_BY(lock_);
  std::deque<Queued> serving_queue_ GUARDED_BY(lock_);
  size_t limit_ GUARDED_BY(lock_);
  size_t allowance_ GUARDED_BY(lock_) = 0;  // threads allowed beyond the limit against starvation
  size_t serving_ GUARDED_BY(lock_) = 0;
  size_t reading_ GUARDED_BY(lock_) = 0;
  size_t waiting_outgoing_ GUARDED_BY(lock_) = 0;  // serving threads waiting in outgoing calls
  size_t idle_ GUARDED_BY(lock_) = 0;              // threads waiting for work
  size_t starting_ GUARDED_BY(lock_) = 0;          // threads started that do not wait yet
  bool watching_ GUARDED_BY(lock_) = false;
};

}  // namespace rpc
