/*
 * Moves an exact number of bytes over a socket before a deadline. Both loops wait in WaitFor and
 * then make a call that does not block, so the deadline is checked before each attempt; on false,
 * part of the data may already have moved.
 */
#include "socket_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace instance {
namespace {

// Waits for `events` on `fd` (or for `stop_fd` to turn readable) until
// `deadline`; true when `fd` is ready.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline, int stop_fd) {
  for (;;) {
    // Rounded up, so 0.3 ms left waits 1 ms instead of spinning with a timeout of 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    // A wait is cut at 60 s, which fits poll's int; the loop goes on with what is left.
    const int count = ::poll(fds, stop_fd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left.count(), 60'000)));
    if (count < 0 && errno != EINTR) return false;
    if (count <= 0) continue;
    if (stop_fd >= 0 && fds[1].revents) return false;
    // Hang-up and error count as ready too; the recv or send that follows reports them.
    if (fds[0].revents) return true;
  }
}

}  // namespace

bool ReadExactly(int fd, std::span<uint8_t> buffer, std::chrono::steady_clock::time_point deadline, int stop_fd) {
  size_t done = 0;
  while (done < buffer.size()) {
    if (!WaitFor(fd, POLLIN, deadline, stop_fd)) return false;
    const ssize_t got = ::recv(fd, buffer.data() + done, buffer.size() - done, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

bool WriteExactly(int fd, std::span<const uint8_t> bytes, std::chrono::steady_clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (!WaitFor(fd, POLLOUT, deadline, -1)) return false;
    // MSG_NOSIGNAL makes a closed peer an error here; otherwise SIGPIPE could end the process.
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    done += static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace instance
