/*
 * Lets code written for Windows paths and error codes run on POSIX calls: paths are normalised
 * before the call, and the errno of a failed call is translated after it.
 */
#include "file_path.h"

#include <kernel/error.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace kernel::detail {

std::string NativePath(const char* path) {
  // A null path becomes an empty string here, since constructing a std::string from a null pointer
  // is undefined.
  std::string native = path ? path : "";
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

int FailWithErrno(int error) {
  static constexpr struct {
    int error;
    LONG win32;
  } kErrors[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EEXIST, ERROR_ALREADY_EXISTS},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {ENAMETOOLONG, ERROR_PATH_NOT_FOUND},
      {ENOTSUP, ERROR_NOT_SUPPORTED},
      {EINVAL, ERROR_INVALID_PARAMETER},
  };
  const auto* found =
      std::find_if(std::begin(kErrors), std::end(kErrors), [&](const auto& e) { return e.error == error; });
  // An errno with no row in the table, such as EIO, is reported as ERROR_ACCESS_DENIED, so a
  // failure never leaves the last error unset.
  SetLastError(static_cast<DWORD>(found == std::end(kErrors) ? ERROR_ACCESS_DENIED : found->win32));
  return 0;
}

}  // namespace kernel::detail
