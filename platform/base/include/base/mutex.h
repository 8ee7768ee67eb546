// A mutex and its scoped lock, annotated for the thread-safety analysis (the
// standard library's are not), so that data can say which lock guards it:
//
//   base::Mutex lock_;
//   int count_ GUARDED_BY(lock_);
//   ...
//   base::MutexLock guard(lock_);
//   ++count_;
#pragma once

#include <base/thread_annotations.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace base {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  // Tells the analysis that the caller holds the lock, where the code knows
  // it by other means (the analysis does not follow calls through other
  // objects); checks nothing at run time.
  void AssertHeld() const ASSERT_CAPABILITY(this) {}

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction, except between Unlock and
// Lock; waits on a condition variable with it.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() { lock_.unlock(); }
  void Lock() ACQUIRE() { lock_.lock(); }
  // Give up the lock while they wait on `condition`, and hold it again when
  // they return. A predicate runs with the lock held; the analysis does not
  // see that inside a lambda, so one that reads guarded data starts with the
  // mutex's AssertHeld().
  void Wait(std::condition_variable& condition) { condition.wait(lock_); }
  template <class Predicate>
  void Wait(std::condition_variable& condition, Predicate&& ready) {
    condition.wait(lock_, std::forward<Predicate>(ready));
  }
  // False when the time ran out before `ready` answered true.
  template <class Clock, class Duration, class Predicate>
  bool WaitUntil(std::condition_variable& condition, const std::chrono::time_point<Clock, Duration>& deadline,
                 Predicate&& ready) {
    return condition.wait_until(lock_, deadline, std::forward<Predicate>(ready));
  }
  template <class Rep, class Period, class Predicate>
  bool WaitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& timeout,
               Predicate&& ready) {
    return condition.wait_for(lock_, timeout, std::forward<Predicate>(ready));
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace base
