// The one owner of a file descriptor: closes it when it goes out of scope,
// is moved but never copied, and can close early to learn whether the close
// failed (the last chance to hear of a failed write). Closing on the way out
// keeps errno, so a function may return a failure that errno explains.
#pragma once

#include <base/unique_handle.h>

#include <unistd.h>

#include <cerrno>

namespace kernel {

struct FdTraits {
  using Handle = int;
  static constexpr int kNone = -1;
  static void Free(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
};

class UniqueFd : public base::UniqueHandle<FdTraits> {
 public:
  using base::UniqueHandle<FdTraits>::UniqueHandle;

  // Closes now; false when there was nothing to close or the close failed.
  bool Close() {
    const int fd = release();
    return fd >= 0 && ::close(fd) == 0;
  }
};

}  // namespace kernel
