#include "standby.h"

#include <rpc/connection.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include <sys/epoll.h>

namespace rpc {

Standby& Standby::Get() {
  static base::NoDestructor<Standby> standby;  // outlives static destructors and its detached thread
  return *standby;
}

Standby::Standby() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  // Without it no connection could be watched: nothing sensible is left to do.
  if (!epoll_) std::abort();
  std::thread([this] { Run(); }).detach();
}

uint64_t Standby::Add(const std::shared_ptr<Connection>& connection, int fd) {
  uint64_t id = 0;
  {
    base::MutexLock guard(lock_);
    id = next_id_++;
    connections_[id] = connection;
  }
  epoll_event event{};
  event.events = EPOLLONESHOT;  // nothing wanted yet
  event.data.u64 = id;
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event);
  return id;
}

void Standby::Watch(uint64_t id, int fd, bool on) {
  epoll_event event{};
  event.events = on ? EPOLLIN | EPOLLONESHOT : EPOLLONESHOT;
  event.data.u64 = id;
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &event);
}

void Standby::Remove(uint64_t id, int fd) {
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
  std::shared_ptr<Connection> ended;  // may be the last reference: goes outside the lock
  base::MutexLock guard(lock_);
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  ended = std::move(it->second);
  connections_.erase(it);
}

void Standby::Run() {
  epoll_event events[16];
  for (;;) {
    const int n = ::epoll_wait(epoll_.get(), events, 16, -1);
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
