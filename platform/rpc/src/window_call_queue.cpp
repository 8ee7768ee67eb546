/*
 * Hands calls to a thread through its message queue; the target is the constructing thread, so
 * WindowCallQueue must be made on the thread that serves.
 */
#include <rpc/window_call_queue.h>

#include <kernel/thread.h>
#include <user/queue.h>

namespace rpc {

namespace {

uint32_t ThreadWithQueue() {
  MSG message;
  PeekMessageW(&message, 0, 0, 0, PM_NOREMOVE);  // makes the thread's queue
  return GetCurrentThreadId();
}

}  // namespace

WindowCallQueue::WindowCallQueue() : thread_(ThreadWithQueue()) {}

void WindowCallQueue::Post(std::function<void()> task) { user::PostThreadTask(thread_, std::move(task)); }

void ServeCallsOnThisThread() {
  // Made once per thread: a repeated call sets the same queue.
  thread_local WindowCallQueue* const queue = new WindowCallQueue();
  SetThreadCallQueue(queue);
}

}  // namespace rpc
