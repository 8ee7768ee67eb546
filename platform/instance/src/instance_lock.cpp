/*
 * Takes a per-user lock by opening a file in the runtime folder and locking it without waiting;
 * the returned object keeps the descriptor, and with it the lock.
 */
#include <instance/instance_lock.h>

#include <rpc/runtime_dir.h>

#include "file_names.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace instance {

std::filesystem::path InstanceLock::FileFor(std::string_view name, const std::filesystem::path& folder) {
  return folder / FileNameFor("mutex-", name);
}

std::optional<InstanceLock> InstanceLock::Acquire(std::string_view name) {
  const auto folder = rpc::RuntimeDir();
  if (!folder) return std::nullopt;
  const std::filesystem::path path = FileFor(name, *folder);
  // Close-on-exec matters here: a program started later would otherwise inherit the open file and
  // could keep the lock after this process ends.
  kernel::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::nullopt;
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return std::nullopt;
  return InstanceLock(std::move(fd));
}

}  // namespace instance
