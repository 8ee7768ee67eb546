#include "worker_pool.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace rpc {

namespace {

thread_local bool t_serving = false;

}  // namespace

WorkerPool& WorkerPool::Get() {
  static base::NoDestructor<WorkerPool> pool;  // outlives static destructors and detached threads
  return *pool;
}

WorkerPool::WorkerPool() : limit_(std::max(4u, std::thread::hardware_concurrency())) {}

void WorkerPool::SetLimit(size_t limit) {
  std::unique_lock guard(lock_);
  limit_ = std::max<size_t>(limit, 1);
  Dispatch(guard);
}

void WorkerPool::Read(std::function<void()> job) {
  std::unique_lock guard(lock_);
  reading_queue_.push_back(std::move(job));
  Dispatch(guard);
}

void WorkerPool::Serve(std::function<void()> job) {
  std::unique_lock guard(lock_);
  serving_queue_.push_back({std::move(job), std::chrono::steady_clock::now()});
  WatchIfStarving();
  Dispatch(guard);
}

bool WorkerPool::TryEnterServing() {
  std::lock_guard guard(lock_);
  if (!serving_queue_.empty() || !CanServe()) return false;
  Entered();
  return true;
}

void WorkerPool::LeaveServing() {
  std::unique_lock guard(lock_);
  Left();
  Dispatch(guard);
}

void WorkerPool::Entered() {
  ++serving_;
  t_serving = true;
  WatchIfStarving();
}

void WorkerPool::Left() {
  --serving_;
  t_serving = false;
  if (serving_ < limit_) allowance_ = 0;
}

WorkerPool::OutgoingCall::OutgoingCall() : was_serving_(t_serving) {
  if (!was_serving_) return;
  WorkerPool& pool = Get();
  std::unique_lock guard(pool.lock_);
  pool.Left();
  pool.Dispatch(guard);
}

WorkerPool::OutgoingCall::~OutgoingCall() {
  if (!was_serving_) return;
  WorkerPool& pool = Get();
  std::lock_guard guard(pool.lock_);
  pool.Entered();  // back, even beyond the bound: this call is already running
}

void WorkerPool::Dispatch(std::unique_lock<std::mutex>& guard) {
  const size_t runnable =
      reading_queue_.size() + std::min(serving_queue_.size(), CanServe() ? limit_ + allowance_ - serving_ : 0);
  if (runnable == 0) return;
  if (runnable == 1)
    work_.notify_one();
  else
    work_.notify_all();
  const size_t starting = runnable > idle_ + starting_ ? runnable - idle_ - starting_ : 0;
  starting_ += starting;
  guard.unlock();
  for (size_t i = 0; i < starting; ++i) std::thread([this] { Work(); }).detach();
  guard.lock();
}

void WorkerPool::WatchIfStarving() {
  if (!Starving()) return;
  if (!std::exchange(watching_, true)) std::thread([this] { Watch(); }).detach();
  watch_.notify_one();
}

void WorkerPool::Work() {
  std::unique_lock guard(lock_);
  --starting_;
  for (;;) {
    ++idle_;
    const bool woken = work_.wait_for(
        guard, kIdleExit, [&] { return !reading_queue_.empty() || (!serving_queue_.empty() && CanServe()); });
    --idle_;
    if (!woken) return;
    std::function<void()> job;
    if (!reading_queue_.empty()) {
      job = std::move(reading_queue_.front());
      reading_queue_.pop_front();
      guard.unlock();
      job();
      job = nullptr;  // what it holds goes before the lock is taken again
      guard.lock();
      continue;
    }
    job = std::move(serving_queue_.front().job);
    serving_queue_.pop_front();
    Entered();
    guard.unlock();
    job();
    job = nullptr;
    guard.lock();
    Left();
    Dispatch(guard);
  }
}

void WorkerPool::Watch() {
  std::unique_lock guard(lock_);
  for (;;) {
    watch_.wait(guard, [&] { return Starving(); });
    const auto since = serving_queue_.front().since;
    const bool moved = watch_.wait_until(guard, since + kStarvation,
                                         [&] { return !Starving() || serving_queue_.front().since != since; });
    if (moved) continue;
    ++allowance_;  // the oldest call has waited too long: one more thread
    Dispatch(guard);
  }
}

}  // namespace rpc
