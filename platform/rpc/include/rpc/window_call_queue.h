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

}  // namespace rpc
