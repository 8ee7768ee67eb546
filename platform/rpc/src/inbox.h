// A thread's inbox: replies to its outgoing calls and requests it must serve
// (callbacks of its own call chain, calls to objects homed on it). The owner
// sleeps on an eventfd, so that it can wait for its inbox and a socket it
// reads for itself at the same time.
#pragma once

#include <base/mutex.h>
#include <rpc/call_queue.h>
#include <rpc/transport.h>
#include <rpc/wire.h>

#include <atomic>
#include <deque>
#include <memory>

namespace rpc {

class Connection;

class Inbox {
 public:
  struct Item {
    std::shared_ptr<Connection> connection;
    Frame frame;
  };

  explicit Inbox(UniqueFd wake);  // `wake` is an eventfd
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;

  // Set while the owning thread has a call queue: requests pushed here are
  // also announced there so an idle thread serves them.
  std::atomic<CallQueue*> queue{nullptr};

  // Any thread: adds an item and wakes the owner.
  void Push(Item item);
  // Any thread: wakes the owner without an item (it may read a connection
  // that nobody reads now).
  void Nudge();

  // The owner: takes the first item `wanted` accepts.
  template <class Wanted>
  bool TryPop(Wanted&& wanted, Item* out) {
    base::MutexLock guard(lock_);
    seen_ = arrivals_.load(std::memory_order_relaxed);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (wanted(*it)) {
        *out = std::move(*it);
        items_.erase(it);
        return true;
      }
    }
    return false;
  }
  // The owner: whether an item `wanted` accepts is waiting.
  template <class Wanted>
  bool Holds(Wanted&& wanted) {
    base::MutexLock guard(lock_);
    for (const Item& item : items_)
      if (wanted(item)) return true;
    return false;
  }
  // The owner: whether something arrived since it last looked.
  bool Arrived() const { return arrivals_.load(std::memory_order_acquire) != seen_; }
  // The owner: sleeps until something arrives or, when `fd` is not -1,
  // until `fd` is readable; true when `fd` is readable. Returns at once if
  // something arrived since the owner last looked.
  bool Sleep(int fd);

 private:
  // Runs `add` under the lock, counts an arrival and wakes a sleeping owner
  // once the lock is given up.
  template <class Add>
  void Announce(Add&& add) EXCLUDES(lock_);

  base::Mutex lock_;
  std::deque<Item> items_ GUARDED_BY(lock_);
  std::atomic<uint64_t> arrivals_{0};        // items and nudges ever received
  uint64_t seen_ = 0;                        // arrivals when the owner last looked; the owner's alone
  bool sleeping_ GUARDED_BY(lock_) = false;  // the owner waits on wake_
  UniqueFd wake_;                            // an eventfd
};

// The calling thread's inbox, created on first use; empty when it cannot be
// created (no descriptor left for it).
const std::shared_ptr<Inbox>& ThreadInbox();
// The calling thread's inbox when the thread has a call queue, else nothing.
std::shared_ptr<Inbox> HomeInbox();

}  // namespace rpc
