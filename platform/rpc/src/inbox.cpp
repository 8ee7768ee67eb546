/*
 * Queues items for one owning thread and writes its eventfd only when it sleeps. Push and Nudge
 * both count an arrival through Announce; Sleep compares that count with seen_, which TryPop
 * updates, so the owner must look with TryPop before it can sleep again.
 */
#include "inbox.h"

#include <cerrno>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rpc {

Inbox::Inbox(UniqueFd wake) : wake_(std::move(wake)) {}

void Inbox::Push(Item item) {
  Announce([&] {
    lock_.AssertHeld();
    items_.push_back(std::move(item));
  });
}

void Inbox::Nudge() {
  Announce([] {});
}

template <class Add>
void Inbox::Announce(Add&& add) {
  bool wake = false;
  {
    base::MutexLock guard(lock_);
    add();
    arrivals_.fetch_add(1, std::memory_order_release);
    // Cleared as it is read, so of several senders only the first writes the eventfd.
    wake = std::exchange(sleeping_, false);
  }
  if (wake) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }
}

bool Inbox::Sleep(int fd) {
  {
    base::MutexLock guard(lock_);
    // Under the lock Announce takes, an arrival either shows here or finds sleeping_ set and
    // writes wake_; none is lost before the poll.
    if (arrivals_.load(std::memory_order_relaxed) != seen_) return false;
    sleeping_ = true;
  }
  pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {fd, POLLIN, 0}};
  while (::poll(fds, fd >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
  }
  {
    base::MutexLock guard(lock_);
    sleeping_ = false;
  }
  // Reading resets the counter; left set, it would end the next poll at once.
  if (fds[0].revents & POLLIN) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake_.get(), &count, sizeof count);
  }
  return fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
}

namespace {

thread_local std::shared_ptr<Inbox> t_inbox;

}  // namespace

const std::shared_ptr<Inbox>& ThreadInbox() {
  if (!t_inbox) {
    // Without its eventfd a thread could never be woken; at the descriptor
    // limit the thread goes without an inbox and tries again next time.
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake) t_inbox = std::make_shared<Inbox>(std::move(wake));
  }
  return t_inbox;
}

std::shared_ptr<Inbox> HomeInbox() { return t_inbox && t_inbox->queue ? t_inbox : nullptr; }

}  // namespace rpc
