// One running instance per user: a named lock that the first process to take
// it holds until it ends. It is a file lock (flock) on a file named after the
// lock in the user's private runtime folder, so only processes of the same
// user meet on it, and the kernel gives it up when its holder ends in any
// way: a lock left by a process that crashed is free again.
#pragma once

#include <kernel/unique_fd.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace instance {

class InstanceLock {
 public:
  // Takes the lock `name` (any text; it names the lock file) in the user's
  // runtime folder. Nothing when another open of the lock holds it, this
  // process's included, or when the lock file cannot be made: the caller
  // then counts the lock as held elsewhere.
  static std::optional<InstanceLock> Acquire(std::string_view name);

  // The file the lock `name` is taken on in `folder`: "mutex-" and the name
  // with '/' and '%' written as %2F and %25.
  static std::filesystem::path FileFor(std::string_view name, const std::filesystem::path& folder);

 private:
  explicit InstanceLock(kernel::UniqueFd fd) : fd_(std::move(fd)) {}
  kernel::UniqueFd fd_;  // held locked; closing it gives the lock up
};

}  // namespace instance
