/*
 * Jobs wait in two queues, and Dispatch wakes or starts threads for as many as the bounds let run;
 * those threads loop in Work, taking reads before calls. Counters under one lock hold the bounds,
 * and two thread-local flags tell a thread which counter it is in. Each change that may free a
 * place is followed by Dispatch, which drops the lock while it starts threads, so callers cannot
 * rely on earlier state after it.
 */
#include "worker_pool.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace rpc {

namespace {

thread_local bool t_serving = false;
thread_local bool t_reading = false;

// Starts a detached thread running `body`; false when the system has no
// thread to give.
bool StartThread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

WorkerPool& WorkerPool::Get() {
  static base::NoDestructor<WorkerPool> pool;  // outlives static destructors and detached threads
  return *pool;
}

// hardware_concurrency may return 0 when the count is unknown; the limit is then 4.
WorkerPool::WorkerPool() : limit_(std::max(4u, std::thread::hardware_concurrency())) {}

void WorkerPool::SetLimit(size_t limit) {
  base::MutexLock guard(lock_);
  limit_ = std::max<size_t>(limit, 1);
  Dispatch();
}

void WorkerPool::Read(std::function<void()> job) {
  base::MutexLock guard(lock_);
  reading_queue_.push_back(std::move(job));
  Dispatch();
}

void WorkerPool::Serve(std::function<void()> job) {
  base::MutexLock guard(lock_);
  serving_queue_.push_back({std::move(job), std::chrono::steady_clock::now()});
  WatchIfStarving();
  Dispatch();
}

bool WorkerPool::TryEnterServing() {
  base::MutexLock guard(lock_);
  if (!serving_queue_.empty() || !CanServe()) return false;
  Entered();
  // Clearing the flag tells Work, once the read job returns, that this reader's place is already
  // given up.
  if (std::exchange(t_reading, false)) {
    --reading_;
    Dispatch();  // another reader may start
  }
  return true;
}

void WorkerPool::LeaveServing() {
  base::MutexLock guard(lock_);
  Left();
  Dispatch();
}

void WorkerPool::Entered() {
  ++serving_;
  t_serving = true;
  WatchIfStarving();
}

void WorkerPool::Left() {
  --serving_;
  t_serving = false;
  // The watch sleeps at the full allowance, so only a reset from there has to wake it.
  if (serving_ < limit_ && std::exchange(allowance_, 0) == kMaxAllowance) watch_.notify_one();
}

WorkerPool::OutgoingCall::OutgoingCall() : was_serving_(t_serving) {
  if (!was_serving_) return;
  WorkerPool& pool = Get();
  base::MutexLock guard(pool.lock_);
  if (pool.waiting_outgoing_ >= kMaxWaitingOutgoing) {
    refused_ = true;
    // The destructor then does nothing, which keeps the counters balanced.
    was_serving_ = false;  // stays a serving thread; the call is not made
    return;
  }
  ++pool.waiting_outgoing_;
  pool.Left();
  pool.Dispatch();
}

WorkerPool::OutgoingCall::~OutgoingCall() {
  if (!was_serving_) return;
  WorkerPool& pool = Get();
  base::MutexLock guard(pool.lock_);
  --pool.waiting_outgoing_;
  pool.Entered();  // back, even beyond the bound: this call is already running
}

void WorkerPool::Dispatch() {
  // The checks before subtracting matter: a lowered limit can be below the running count, and the
  // unsigned difference would wrap.
  const size_t runnable = std::min(reading_queue_.size(), CanRead() ? limit_ - reading_ : 0) +
                          std::min(serving_queue_.size(), CanServe() ? limit_ + allowance_ - serving_ : 0);
  if (runnable == 0) return;
  if (runnable == 1)
    work_.notify_one();
  else
    work_.notify_all();
  // With 3 runnable jobs, 1 idle thread and none starting, 2 are started. They are counted before
  // the unlock so that a concurrent Dispatch does not start them again.
  const size_t starting = runnable > idle_ + starting_ ? runnable - idle_ - starting_ : 0;
  starting_ += starting;
  lock_.Unlock();
  size_t started = 0;
  // At the process's thread limit the work waits for the threads there are.
  while (started < starting && StartThread([this] { Work(); })) ++started;
  lock_.Lock();
  starting_ -= starting - started;
}

void WorkerPool::WatchIfStarving() {
  if (!Starving()) return;
  // A failed start leaves the flag false, so the next starving call tries again.
  if (!watching_) watching_ = StartThread([this] { Watch(); });
  watch_.notify_one();
}

void WorkerPool::Work() {
  base::MutexLock guard(lock_);
  // Moves from starting to idle under one hold of the lock, so Dispatch never misses this thread.
  --starting_;
  for (;;) {
    ++idle_;
    const bool woken = guard.WaitFor(work_, kIdleExit, [&] {
      lock_.AssertHeld();
      return (!reading_queue_.empty() && CanRead()) || (!serving_queue_.empty() && CanServe());
    });
    --idle_;
    if (!woken) return;
    std::function<void()> job;
    if (!reading_queue_.empty() && CanRead()) {
      job = std::move(reading_queue_.front());
      reading_queue_.pop_front();
      ++reading_;
      t_reading = true;
      guard.Unlock();
      job();
      job = nullptr;  // what it holds goes before the lock is taken again
      guard.Lock();
      if (std::exchange(t_reading, false)) --reading_;
      Dispatch();
      continue;
    }
    job = std::move(serving_queue_.front().job);
    serving_queue_.pop_front();
    Entered();
    guard.Unlock();
    job();
    job = nullptr;
    guard.Lock();
    Left();
    Dispatch();
  }
}

void WorkerPool::Watch() {
  base::MutexLock guard(lock_);
  for (;;) {
    guard.Wait(watch_, [&] {
      lock_.AssertHeld();
      return Starving() && allowance_ < kMaxAllowance;
    });
    const auto since = serving_queue_.front().since;
    const bool moved = guard.WaitUntil(watch_, since + kStarvation, [&] {
      lock_.AssertHeld();
      return !Starving() || serving_queue_.front().since != since;
    });
    if (moved) continue;
    // Returning outgoing calls can push serving beyond the limit: at limit 4 with 6 serving, the
    // passed deadline lets the loop raise this to 3 without another wait, and 6 < 7 admits the
    // call.
    ++allowance_;  // the oldest call has waited too long: one more thread
    Dispatch();
  }
}

}  // namespace rpc
