#include "standby.h"

#include <rpc/connection.h>

#include <cerrno>

#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace rpc {

Standby& Standby::Get() {
  static base::NoDestructor<Standby> standby;  // outlives static destructors and its detached thread
  return *standby;
}

bool Standby::Ready() {
  if (epoll_.load(std::memory_order_acquire) >= 0) return true;
  base::MutexLock guard(lock_);
  if (epoll_.load(std::memory_order_relaxed) >= 0) return true;
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) return false;
  // A thread of its own, started without exceptions: failing to start it is
  // as ordinary as failing to make the watch.
  struct Start {
    Standby* standby;
    int epoll;
  };
  auto* start = new Start{this, epoll};
  pthread_t thread;
  const auto run = [](void* p) -> void* {
    const Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    s.standby->Run(s.epoll);
    return nullptr;
  };
  if (::pthread_create(&thread, nullptr, run, start) != 0) {
    delete start;
    ::close(epoll);
    return false;
  }
  ::pthread_detach(thread);
  epoll_.store(epoll, std::memory_order_release);  // kept for the life of the process
  return true;
}

uint64_t Standby::Add(const std::shared_ptr<Connection>& connection, int fd) {
  if (!Ready()) return 0;
  uint64_t id = 0;
  {
    base::MutexLock guard(lock_);
    id = next_id_++;
    connections_[id] = connection;
  }
  epoll_event event{};
  event.events = EPOLLONESHOT;  // a hang-up only, until armed for input
  event.data.u64 = id;
  if (::epoll_ctl(epoll_.load(std::memory_order_acquire), EPOLL_CTL_ADD, fd, &event) != 0) {
    base::MutexLock guard(lock_);
    connections_.erase(id);
    return 0;
  }
  return id;
}

void Standby::Arm(uint64_t id, int fd, bool input) {
  epoll_event event{};
  event.events = input ? EPOLLIN | EPOLLRDHUP | EPOLLONESHOT : EPOLLONESHOT;
  event.data.u64 = id;
  ::epoll_ctl(epoll_.load(std::memory_order_acquire), EPOLL_CTL_MOD, fd, &event);
}

void Standby::Remove(uint64_t id, int fd) {
  ::epoll_ctl(epoll_.load(std::memory_order_acquire), EPOLL_CTL_DEL, fd, nullptr);
  std::shared_ptr<Connection> ended;  // may be the last reference: goes outside the lock
  base::MutexLock guard(lock_);
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  ended = std::move(it->second);
  connections_.erase(it);
}

void Standby::Run(int epoll) {
  epoll_event events[16];
  for (;;) {
    const int n = ::epoll_wait(epoll, events, 16, -1);
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;  // copied: the event record is packed
      std::shared_ptr<Connection> connection;
      {
        base::MutexLock guard(lock_);
        auto it = connections_.find(id);
        if (it != connections_.end()) connection = it->second;
      }
      if (connection) connection->InputWhileUnread();
    }
  }
}

}  // namespace rpc
