/*
 * Waits in rounds: a sent message ends one round, the peek serves it, and the next round waits for
 * the time left.
 */
#include "serving_wait.h"

#include <user/queue.h>

#include <chrono>

namespace location {

DWORD WaitServingIncoming(HANDLE handle, DWORD milliseconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    DWORD left = INFINITE;
    if (milliseconds != INFINITE) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      // Of 300 ms with 120 spent, 180 remain; at 0 the call merely tests the handle.
      left = spent >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - spent);
    }
    const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
    if (woken != WAIT_OBJECT_0 + 1) return woken;
    // Looking at the queue serves what was sent to this thread.
    MSG message;
    PeekMessageW(&message, 0, 0, 0, PM_NOREMOVE);
  }
}

}  // namespace location
