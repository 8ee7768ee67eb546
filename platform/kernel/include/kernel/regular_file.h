// Opening and reading files that must be plain files: a settings file, a hive,
// a lock file, a document or picture a user named. What sits at the path may
// have been put there by anything, so these calls never block on opening a
// FIFO or a device and hand back nothing that is not a regular file; a
// symbolic link at the last component is refused unless the caller follows
// links (a path a user gives may well be one).
#pragma once

#include <kernel/unique_fd.h>

#include <sys/types.h>

#include <string>

namespace kernel {

enum class Links { kRefuse, kFollow };

// Opens the regular file at `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR,
// with O_CREAT, O_EXCL, O_TRUNC, O_APPEND as needed; O_CLOEXEC is added) and
// `mode` for a created file. The descriptor returned blocks as usual. On
// failure it is invalid and errno says why: EINVAL when what is at `path` is
// not a regular file (a symbolic link, unless `links` follows it; a
// directory, a FIFO, a socket or a device), otherwise open's own error (ENOENT, EACCES, EEXIST, ...).
UniqueFd OpenRegularFile(const char* path, int flags, mode_t mode = 0, Links links = Links::kRefuse);

// Reads the whole regular file at `path` (opened as above) into `*out`. False
// with errno set on failure; EFBIG when the file holds more than `max_size`
// bytes, also when it grows past that while it is read.
bool ReadRegularFile(const char* path, size_t max_size, std::string* out, Links links = Links::kRefuse);

}  // namespace kernel
