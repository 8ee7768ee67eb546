// Timers. A timer belongs to the queue of its window's thread (or of the
// calling thread for a timer without a window). Each (window, id) has at most
// one WM_TIMER pending: the message is made when the queue is otherwise empty
// and the timer is due, and the next one comes due an interval after it was
// taken. SetTimer with an id the window already uses restarts that timer.
// KillTimer answers whether the timer existed; destroying a window kills its
// timers.
#pragma once

#include <user/message.h>

#include <cstdint>
#include <functional>

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// The timer's id, 0 on failure. Without a window a new id is chosen unless
// `id` names one of the thread's own windowless timers.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

namespace user {

// Milliseconds of a monotonic clock; timers and message times follow it.
using Clock = std::function<uint64_t()>;

// Replaces the clock (an empty function puts the monotonic clock back).
// Queues look at the clock when they next look for timers;
// WakeAllQueuesForTesting makes waiting ones look.
void SetClockForTesting(Clock clock);
// Wakes every waiting queue so that it looks at the clock again.
void WakeAllQueuesForTesting();
uint64_t Now();

}  // namespace user
