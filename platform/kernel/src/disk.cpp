// Free disk space and the temporary folder.
#include <kernel/file.h>

#include "file_path.h"

#include <sys/statvfs.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

BOOL GetDiskFreeSpaceEx(const char* directory, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total,
                        ULARGE_INTEGER* total_free) {
  // A null directory asks about the current folder.
  const std::string native = directory ? kernel::detail::NativePath(directory) : ".";
  struct statvfs info;
  if (statvfs(native.c_str(), &info) != 0) return kernel::detail::FailWithErrno(errno);
  // statvfs counts blocks in units of f_frsize, not f_bsize. f_bavail leaves out the blocks
  // reserved for privileged users, which f_bfree includes.
  const ULONGLONG unit = info.f_frsize;
  if (free_to_caller) free_to_caller->QuadPart = unit * info.f_bavail;
  if (total) total->QuadPart = unit * info.f_blocks;
  if (total_free) total_free->QuadPart = unit * info.f_bfree;
  return TRUE;
}

DWORD GetTempPath(DWORD size, char* buffer) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = tmpdir && *tmpdir ? tmpdir : "/tmp";
  if (path.back() != '/') path += '/';
  // The needed size counts the zero, the length returned on success does not: for "/tmp/" that is
  // 6 against 5.
  if (buffer == nullptr || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}
