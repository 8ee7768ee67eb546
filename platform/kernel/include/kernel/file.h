// File and directory calls. Paths are UTF-8; both "\" and "/" separate their
// parts, so paths built with either work (a Linux file name containing "\"
// cannot be named through these calls).
//
// Attributes are emulated: READONLY is a clear owner write bit, DIRECTORY a
// directory, HIDDEN and SYSTEM are kept in the extended attribute
// "user.zn.attributes" (a file system without extended attributes refuses to
// set them, and reports neither). Every file that is not a directory carries
// ARCHIVE; NORMAL is accepted by SetFileAttributes and never reported.
// Read-only is enforced by these calls themselves, also for a privileged
// user: a read-only file is neither deleted nor overwritten.
#pragma once

#include <kernel/handle.h>
#include <kernel/time.h>

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
// when the path does not exist. Symbolic links are followed.
DWORD GetFileAttributes(const char* path);
// Sets READONLY, HIDDEN and SYSTEM as given (NORMAL or 0 clears them all);
// DIRECTORY and ARCHIVE are ignored.
BOOL SetFileAttributes(const char* path, DWORD attributes);

// Not recursive: a missing parent fails with ERROR_PATH_NOT_FOUND, an
// existing path with ERROR_ALREADY_EXISTS. The security attributes are ignored.
BOOL CreateDirectory(const char* path, void* security);
// Only an empty directory (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectory(const char* path);
// Not a directory, not read-only (ERROR_ACCESS_DENIED).
BOOL DeleteFile(const char* path);
// Copies the contents, the modification time and the attributes. With
// `fail_if_exists` an existing destination fails with ERROR_FILE_EXISTS;
// without it a read-only destination fails with ERROR_ACCESS_DENIED and the
// source itself with ERROR_SHARING_VIOLATION. A copy that fails part-way
// leaves no destination behind.
BOOL CopyFile(const char* existing, const char* new_name, BOOL fail_if_exists);
// Renames a file or directory; never replaces an existing destination
// (ERROR_ALREADY_EXISTS). A file moves across file systems by copy and
// delete; a directory cannot (ERROR_NOT_SAME_DEVICE).
BOOL MoveFile(const char* existing, const char* new_name);

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Renames a file or directory. MOVEFILE_REPLACE_EXISTING replaces an existing
// file (not a read-only one, not a directory: ERROR_ACCESS_DENIED); without it
// an existing destination fails with ERROR_ALREADY_EXISTS. A file moves
// across file systems only with MOVEFILE_COPY_ALLOWED (ERROR_NOT_SAME_DEVICE
// otherwise). MOVEFILE_WRITE_THROUGH returns once the move is on the disk.
// Moves put off until the next start of the computer do not exist here:
// MOVEFILE_DELAY_UNTIL_REBOOT fails with ERROR_NOT_SUPPORTED, as do flags
// this list does not name (ERROR_INVALID_PARAMETER).
BOOL MoveFileEx(const char* existing, const char* new_name, DWORD flags);

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  char cFileName[MAX_PATH];  // UTF-8, zero-terminated
};

// Lists the entries of a folder whose names match the last part of
// `pattern` ("*" any run of characters, "?" one character, letters compared
// without regard to ASCII case, "*.*" everything). "." and ".." are listed
// first when they match, then the other entries sorted by name without
// regard to case. No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// (ERROR_PATH_NOT_FOUND for a missing folder). The list is taken at the
// first call.
HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};

// The bytes of the file system holding `directory` (null: the current
// folder) that the caller may use, its size, and its free bytes; any output
// may be null.
BOOL GetDiskFreeSpaceEx(const char* directory, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total,
                        ULARGE_INTEGER* total_free);

// The temporary folder ($TMPDIR, or /tmp) with a trailing "/". Returns its
// length without the terminating zero, or the size needed including it when
// `buffer` (of `size` chars) is too small.
DWORD GetTempPath(DWORD size, char* buffer);
