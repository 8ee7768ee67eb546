// The hive files under the registry root and the lock that orders access to
// them. A call holds the lock on the root's lock file while it looks at the
// hives: shared while it reads them, exclusive while it changes them (loads
// them again, changes them in memory, saves each changed one by atomic
// replace). A script that changes both hives replaces both files within one
// exclusive hold, so a reader sees both as they were before or both as after.
//
// Parsed hives are kept in memory, shared by the calls of the process, while
// the hive file and the hive's generation number stay the same. The numbers,
// kept in the lock file, go up with every hold of the exclusive lock that
// saves the hive, so a file saved again with the same size within the file
// system's time resolution, in an inode used before, is still seen as changed.
//
// What sits at a hive's path and cannot be read as a hive (malformed text, a
// file over kMaxHiveSize, anything but a regular file) is logged and read as
// an empty hive; the next exclusive hold sets it aside, renamed to
// "<hive file>.damaged-<UTC time>", so nothing in it is overwritten.
#pragma once

#include "hive.h"

#include <kernel/unique_fd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace registry::detail {

enum class Hive { CurrentUser, LocalMachine };

// A parsed hive as loaded; never changed once loaded (a change is made in a copy).
using HiveTree = std::shared_ptr<const Key>;

// The largest hive file read or written.
inline constexpr size_t kMaxHiveSize = 16 * 1024 * 1024;

std::filesystem::path RootFolder();

// How many times a hive file has been read and parsed in this process.
uint64_t HiveFileReads();

class RegistryLock {
 public:
  enum class Mode { kRead, kWrite };

  RegistryLock() = default;
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

  // Takes the lock of the root in effect. kRead takes it shared and creates
  // nothing but the lock file: in a root that does not exist there are no
  // hives. kWrite creates the root (mode 0700) when needed and takes it
  // exclusive.
  LONG Acquire(Mode mode);
  // Lets go of the lock; the trees loaded stay valid.
  void Release() { fd_.reset(); }

  // The hive as committed on disk; a missing file is an empty hive.
  // ERROR_CANTREAD when the file is there but cannot be read now.
  LONG Load(Hive hive, HiveTree* out);

  // Replaces the hive's file with `text` (the serialized `tree`): a new
  // temporary file in the root, flushed to disk, renamed over the old one.
  // Needs kWrite.
  LONG Save(Hive hive, std::string_view text, HiveTree tree);

  // The generation and the identity, size and times of each hive file.
  std::string Stamp() const;

  // The root the lock was taken in.
  const std::filesystem::path& root() const { return root_; }

 private:
  // Raises the hive's generation number, once per exclusive hold, before its
  // file is replaced.
  LONG RaiseGeneration(Hive hive);

  kernel::UniqueFd fd_;  // the locked file; closing it releases the lock
  std::filesystem::path root_;
  Mode mode_ = Mode::kRead;
  bool root_missing_ = false;         // kRead found no root: nothing to read
  uint64_t generations_[2] = {0, 0};  // by hive, as read when the lock was taken, then as raised
  bool raised_[2] = {false, false};
};

}  // namespace registry::detail
