// SetTimer, KillTimer and the clock timers follow.
#include <kernel/error.h>
#include <user/timer.h>

#include "thread_queue.h"
#include "window_impl.h"

#include <chrono>

namespace user {
namespace {

base::Mutex clock_lock;
Clock test_clock GUARDED_BY(clock_lock);

// The queue of the window's thread, or the calling thread's for window 0.
std::shared_ptr<ThreadQueue> TimerQueue(HWND handle) {
  if (!handle) return CurrentQueue();
  auto window = LookUpLocked(handle);
  // A handle that names no window gives no queue, which SetTimer reports as 0 and KillTimer as
  // FALSE.
  return window ? window->queue : nullptr;
}

}  // namespace

void SetClockForTesting(Clock clock) {
  base::MutexLock guard(clock_lock);
  test_clock = std::move(clock);
}

void WakeAllQueuesForTesting() {
  for (auto& queue : AllQueues()) queue->Wake();
}

uint64_t Now() {
  {
    base::MutexLock guard(clock_lock);
    // The test clock runs with clock_lock held, so it must not call back into Now or
    // SetClockForTesting.
    if (test_clock) return test_clock();
  }
  // Milliseconds of the steady clock, so a change of the wall clock does not move the timers' due
  // times.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace user

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  auto queue = user::TimerQueue(window);
  if (!queue) return 0;
  const UINT_PTR set = queue->SetTimer(window, id, milliseconds, procedure);
  // To the caller 0 means failure, so a 0 from the queue for a window's timer is reported as 1.
  return window && set == 0 ? 1 : set;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto queue = user::TimerQueue(window);
  return queue && queue->KillTimer(window, id) ? TRUE : FALSE;
}
