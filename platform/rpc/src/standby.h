// Watches the connections that nobody reads at the moment, so that their
// listener may serve a call or sleep meanwhile and is called on only when
// input arrives. One thread per process waits on all of them (epoll). Each
// socket stays registered for as long as its connection lives, but is armed
// for input only while nobody reads it, and reports once per arming: a
// thread that reads its connection is the only one woken by what arrives
// there, which costs far less than waking this thread for nothing on every
// message. Arming reports input that is already there.
#pragma once

#include <base/mutex.h>
#include <base/no_destructor.h>
#include <rpc/transport.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace rpc {

class Connection;

class Standby {
 public:
  static Standby& Get();

  // Whether connections can be watched: the watch is made on first use, and
  // made again on a later call when the process was out of descriptors or
  // memory then.
  bool Ready();
  // Adds `connection`, reading `fd`, unarmed; the id names it from then
  // on. 0 when it cannot be watched (no watch, or out of resources).
  uint64_t Add(const std::shared_ptr<Connection>& connection, int fd);
  // Arms the watch of `fd` for input (reported once, also input that is
  // there already) or only for a hang-up, which is always reported.
  void Arm(uint64_t id, int fd, bool input);
  void Remove(uint64_t id, int fd);

 private:
  friend class base::NoDestructor<Standby>;
  Standby() = default;
  void Run(int epoll);

  base::Mutex lock_;
  // Set once, then never changed: read without the lock after Ready().
  std::atomic<int> epoll_{-1};
  // Open connections are owned here until they end: a quiet one has no
  // thread that would hold it.
  std::map<uint64_t, std::shared_ptr<Connection>> connections_ GUARDED_BY(lock_);
  uint64_t next_id_ GUARDED_BY(lock_) = 1;
};

}  // namespace rpc
