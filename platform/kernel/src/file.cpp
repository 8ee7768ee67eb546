// File and directory calls over POSIX, with the attribute emulation
// described in kernel/file.h.
#include <kernel/file.h>
#include <kernel/unique_fd.h>

#include "file_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kernel::detail::FailWithErrno;
using kernel::detail::NativePath;

constexpr char kAttributeName[] = "user.zn.attributes";
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// HIDDEN and SYSTEM from the extended attribute; 0 when there is none.
DWORD StoredAttributes(const std::string& path) {
  char text[16] = {};
  // StoreAttributes writes no terminating zero, so one byte of the zeroed buffer is held back to
  // end the text for strtoul.
  const ssize_t n = getxattr(path.c_str(), kAttributeName, text, sizeof text - 1);
  if (n <= 0) return 0;
  return static_cast<DWORD>(std::strtoul(text, nullptr, 10)) & kStoredAttributes;
}

bool StoreAttributes(const std::string& path, DWORD stored) {
  // Storing nothing means having no attribute, so one that is already missing, or a file system
  // that supports none, counts as success.
  if (stored == 0) return removexattr(path.c_str(), kAttributeName) == 0 || errno == ENODATA || errno == ENOTSUP;
  const std::string text = std::to_string(stored);
  return setxattr(path.c_str(), kAttributeName, text.data(), text.size(), 0) == 0;
}

DWORD AttributesOf(const std::string& path, const struct stat& info) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Read-only follows the owner's write bit alone, not whether this process could write to the
  // file.
  if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes | StoredAttributes(path);
}

// A path that cannot be examined counts as writable, so CopyFile can go on to create a destination
// that does not exist yet.
bool IsReadOnly(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

BOOL Denied() {
  SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
  return FALSE;
}

// Copies the bytes of `from` into `to`; false with errno set.
bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than offered, so the rest is offered again: after 4096 of 65536
    // bytes the next call starts at buffer + 4096.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

DWORD GetFileAttributes(const char* path) {
  const std::string native = NativePath(path);
  struct stat info;
  if (native.empty() || stat(native.c_str(), &info) != 0) {
    // stat did not run for an empty path, so errno says nothing about it and ENOENT is supplied
    // instead.
    FailWithErrno(native.empty() ? ENOENT : errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(native, info);
}

BOOL SetFileAttributes(const char* path, DWORD attributes) {
  const std::string native = NativePath(path);
  struct stat info;
  if (native.empty() || stat(native.c_str(), &info) != 0) return FailWithErrno(native.empty() ? ENOENT : errno);
  const DWORD stored = attributes & kStoredAttributes;
  // Writing a user attribute needs write permission on the file, so this comes before the chmod
  // that may take it away. Skipping an unchanged value lets the same attributes be set again on a
  // read-only file.
  if (stored != StoredAttributes(native) && !StoreAttributes(native, stored)) return FailWithErrno(errno);
  // Setting read-only clears all three write bits, but clearing it gives back only the owner's:
  // 0664 becomes 0444, then 0644.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (info.st_mode & ~kWriteBits) : (info.st_mode | S_IWUSR);
  if (chmod(native.c_str(), mode & 07777) != 0) return FailWithErrno(errno);
  return TRUE;
}

BOOL CreateDirectory(const char* path, void*) {
  const std::string native = NativePath(path);
  if (native.empty()) return FailWithErrno(ENOENT);
  if (mkdir(native.c_str(), 0777) != 0) {
    // The path is not empty, so ENOENT here points to the folder above it, which has its own error
    // code.
    if (errno == ENOENT) {
      SetLastError(static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
      return FALSE;
    }
    return FailWithErrno(errno);
  }
  return TRUE;
}

BOOL RemoveDirectory(const char* path) {
  const std::string native = NativePath(path);
  if (native.empty() || rmdir(native.c_str()) != 0) return FailWithErrno(native.empty() ? ENOENT : errno);
  return TRUE;
}

BOOL DeleteFile(const char* path) {
  const std::string native = NativePath(path);
  struct stat info;
  if (native.empty() || lstat(native.c_str(), &info) != 0) return FailWithErrno(native.empty() ? ENOENT : errno);
  // unlink asks for permission on the folder, not the file, so the read-only rule has to be
  // applied by hand. Because of lstat a symbolic link is judged and removed itself, not its
  // target.
  if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)) return Denied();
  if (unlink(native.c_str()) != 0) return FailWithErrno(errno);
  return TRUE;
}

BOOL CopyFile(const char* existing, const char* new_name, BOOL fail_if_exists) {
  const std::string from_path = NativePath(existing);
  const std::string to_path = NativePath(new_name);
  kernel::UniqueFd from(open(from_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from) return FailWithErrno(errno);
  struct stat info;
  if (fstat(from.get(), &info) != 0) return FailWithErrno(errno);
  if (!S_ISREG(info.st_mode)) return Denied();
  // These tests matter only when an existing file may be overwritten; otherwise O_EXCL below
  // refuses it, checking and creating in one step.
  if (!fail_if_exists) {
    // Copying a file onto itself would truncate it before reading it.
    struct stat target;
    if (stat(to_path.c_str(), &target) == 0 && target.st_dev == info.st_dev && target.st_ino == info.st_ino) {
      SetLastError(static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      return FALSE;
    }
    if (IsReadOnly(to_path)) return Denied();
  }

  const int create = fail_if_exists ? O_EXCL : O_TRUNC;
  kernel::UniqueFd to(open(to_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | create, 0666));
  if (!to) {
    if (errno == EEXIST) {
      SetLastError(static_cast<DWORD>(ERROR_FILE_EXISTS));
      return FALSE;
    }
    return FailWithErrno(errno);
  }
  const timespec times[2] = {info.st_atim, info.st_mtim};
  // The order matters: times are set after the bytes, since writing would change them again, and
  // Close is checked because a failed write may show only there. Attributes come last, as they can
  // make the file read-only.
  if (!CopyBytes(from.get(), to.get()) || futimens(to.get(), times) != 0 || !to.Close() ||
      !SetFileAttributes(new_name, GetFileAttributes(existing))) {
    // unlink can change errno, so the cause is saved first. The destination is removed even if it
    // existed before, because O_TRUNC has already emptied it.
    const int error = errno;
    unlink(to_path.c_str());
    return FailWithErrno(error);
  }
  return TRUE;
}

BOOL MoveFile(const char* existing, const char* new_name) {
  const std::string from = NativePath(existing);
  const std::string to = NativePath(new_name);
  // The kernel checks for an existing destination and renames in one step, so no other process can
  // create the name in between.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno == EINVAL || errno == ENOSYS) {
    // The file system cannot rename without replacing: a hard link refuses
    // an existing destination just the same.
    if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0 ? TRUE : FailWithErrno(errno);
    // errno now comes from link. EXDEV goes on to the copy below, as a hard link cannot cross file
    // systems either.
    if (errno != EXDEV) return FailWithErrno(errno);
  }
  if (errno == EXDEV) {
    struct stat info;
    if (lstat(from.c_str(), &info) != 0) return FailWithErrno(errno);
    if (!S_ISREG(info.st_mode)) return FailWithErrno(EXDEV);
    // TRUE keeps the refusal to replace an existing file. The source is unlinked only after the
    // copy succeeded, so a failed copy leaves it in place.
    if (!CopyFile(existing, new_name, TRUE)) return FALSE;
    return unlink(from.c_str()) == 0 ? TRUE : FailWithErrno(errno);
  }
  return FailWithErrno(errno);
}

namespace {

// Makes a finished rename or copy durable: the file's data and the entry in
// its folder.
bool SyncMoved(const std::string& path) {
  kernel::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file || fsync(file.get()) != 0) return false;
  const size_t slash = path.find_last_of('/');
  // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  kernel::UniqueFd directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory && fsync(directory.get()) == 0;
}

}  // namespace

// Tries a rename first, with or without replacing as the flags say, and copies and deletes only
// when the two paths lie on different file systems and the flags allow it.
BOOL MoveFileEx(const char* existing, const char* new_name, DWORD flags) {
  constexpr DWORD kKnown =
      MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_WRITE_THROUGH;
  if ((flags & ~kKnown) != 0 || existing == nullptr || new_name == nullptr) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return FALSE;
  }
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    return FALSE;
  }
  const std::string from = NativePath(existing);
  const std::string to = NativePath(new_name);
  if (from.empty() || to.empty()) return FailWithErrno(ENOENT);
  struct stat source;
  if (lstat(from.c_str(), &source) != 0) return FailWithErrno(errno);

  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  if (replace) {
    struct stat target;
    if (lstat(to.c_str(), &target) == 0) {
      const bool same = target.st_dev == source.st_dev && target.st_ino == source.st_ino;
      // rename would replace a read-only file, since it needs permission only on the folder, so
      // that is refused here. Two names of the same file skip the test, as nothing would be lost.
      if (!same && (S_ISDIR(target.st_mode) || (target.st_mode & S_IWUSR) == 0)) return Denied();
    }
  }
  const bool renamed = replace ? rename(from.c_str(), to.c_str()) == 0
                               : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  // Kept at once, because the calls that follow can overwrite errno.
  const int error = renamed ? 0 : errno;
  if (renamed || (!replace && (error == EINVAL || error == ENOSYS))) {
    // Without a rename that refuses to replace, the plain move refuses an
    // existing destination the same way.
    if (!renamed && !MoveFile(existing, new_name)) return FALSE;
    // A failed sync is reported as FALSE although the file already stands under its new name.
    return (flags & MOVEFILE_WRITE_THROUGH) && !SyncMoved(to) ? FailWithErrno(errno) : TRUE;
  }
  if (error != EXDEV) return FailWithErrno(error);

  // Another file system: only a file, only by copying, only when allowed.
  if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(source.st_mode)) {
    SetLastError(static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    return FALSE;
  }
  if (!CopyFile(existing, new_name, replace ? FALSE : TRUE)) return FALSE;
  // The copy is synced before the source is unlinked, so the only durable version is not deleted
  // while the new one may still be in memory.
  if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncMoved(to)) return FailWithErrno(errno);
  return unlink(from.c_str()) == 0 ? TRUE : FailWithErrno(errno);
}
