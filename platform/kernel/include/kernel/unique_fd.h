// The one owner of a file descriptor: closes it when it goes out of scope,
// is moved but never copied, and can close early to learn whether the close
// failed (the last chance to hear of a failed write). Closing on the way out
// keeps errno, so a function may return a failure that errno explains.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kernel {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Owns `fd`; a negative one means "none".
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Hands the descriptor to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }

  // Closes the descriptor held, if any, and owns `fd` instead.
  void reset(int fd = -1) {
    const int old = std::exchange(fd_, fd);
    if (old < 0 || old == fd) return;
    const int saved = errno;
    ::close(old);
    errno = saved;
  }

  // Closes now; false when there was nothing to close or the close failed.
  bool Close() {
    const int fd = release();
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace kernel
