// A thread's inbox: replies to its outgoing calls and requests it must serve
// (callbacks of its own call chain, calls to objects homed on it).
#pragma once

#include <rpc/call_queue.h>
#include <rpc/wire.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace rpc {

class Connection;

struct Inbox {
  struct Item {
    std::shared_ptr<Connection> connection;
    Frame frame;
  };

  // Set while the owning thread has a call queue: requests pushed here are
  // also announced there so an idle thread serves them.
  std::atomic<CallQueue*> queue{nullptr};

  void Push(Item item) {
    {
      std::lock_guard guard(lock);
      items.push_back(std::move(item));
    }
    ready.notify_all();
  }
  // Waits for the first item `wanted` accepts; others stay queued.
  Item Pop(const std::function<bool(const Item&)>& wanted) {
    std::unique_lock guard(lock);
    for (;;) {
      for (auto it = items.begin(); it != items.end(); ++it) {
        if (wanted(*it)) {
          Item item = std::move(*it);
          items.erase(it);
          return item;
        }
      }
      ready.wait(guard);
    }
  }
  // The first queued request, if any, without waiting.
  bool TryPopRequest(Item* out) {
    std::lock_guard guard(lock);
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (it->frame.kind == FrameKind::kRequest) {
        *out = std::move(*it);
        items.erase(it);
        return true;
      }
    }
    return false;
  }

  std::mutex lock;
  std::condition_variable ready;
  std::deque<Item> items;
};

// The calling thread's inbox (created on first use).
const std::shared_ptr<Inbox>& ThreadInbox();

}  // namespace rpc
