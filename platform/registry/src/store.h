// The hive files under the registry root. Reads load the committed file with
// no lock (a replace is atomic, so a reader sees the old or the new file).
// Changes happen inside a WriteLock: an exclusive flock on the root's lock
// file, under which the hive is loaded again, changed and saved, so two
// processes changing the registry at once never lose each other's changes.
#pragma once

#include "hive.h"

#include <kernel/unique_fd.h>

#include <filesystem>

namespace registry::detail {

enum class Hive { CurrentUser, LocalMachine };

std::filesystem::path RootFolder();

// Loads a hive as committed on disk; a missing file is an empty hive.
// ERROR_BADDB for a file that is not a hive, ERROR_CANTREAD when it cannot be
// read.
LONG LoadHive(const std::filesystem::path& root, Hive hive, Key& out);

class WriteLock {
 public:
  WriteLock() = default;
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

  // Creates the root (mode 0700) when needed and takes the lock.
  LONG Acquire();

  // Replaces the hive's file atomically: a temporary file in the root,
  // flushed to disk, renamed over the old one. Needs the lock.
  LONG Save(Hive hive, const Key& root);

  // The root the lock was taken in.
  const std::filesystem::path& root() const { return root_; }

 private:
  kernel::UniqueFd fd_;  // the locked file; closing it releases the lock
  std::filesystem::path root_;
};

}  // namespace registry::detail
