// A thread's window message queue as its call queue: calls to the objects
// the thread homes run when its message loop next looks at its queue
// (GetMessage, PeekMessage, a modal loop, a sender waiting in SendMessage),
// ahead of posted messages, and wake a loop blocked in GetMessage.
#pragma once

#include <rpc/call_queue.h>

#include <cstdint>

namespace rpc {

class WindowCallQueue : public CallQueue {
 public:
  // Serves the calling thread, whose message queue this makes.
  WindowCallQueue();
  void Post(std::function<void()> task) override;

 private:
  const uint32_t thread_;
};

// Makes the calling thread, which runs a window message loop, the home of
// every object it hands to another process from now on: the calls to them
// (a map window's cache warnings among them) run on this thread, which may
// show windows, and not on whichever thread happened to be waiting on the
// connection. The queue is never destroyed, so a call routed to it just
// before the thread stops taking calls never reaches a queue that is gone.
void ServeCallsOnThisThread();

}  // namespace rpc
