// The installer's helper library: shell file operations, file attributes,
// file moves, a debug level and the unscramble of the stored credential
// record, exported by plain C names.
#include <credential_scramble.h>
#include <fileop/file_operation.h>
#include <kernel/file.h>

#include <atomic>

namespace {

// Read and written by one installer thread; atomic so a second thread
// cannot tear it.
std::atomic<int> debug_level{0};

int RunShellOperation(UINT function, HWND window, const char* from, const char* to, WORD flags,
                      const char* progress_title) {
  // The caller's aborted flag arrives by value: whether anything was
  // aborted stays in the operation's own record.
  SHFILEOPSTRUCTA operation{window, function, from, to, flags, FALSE, nullptr, progress_title};
  return SHFileOperationA(&operation) == 0 ? 1 : 0;
}

}  // namespace

#define INST_AIDE_EXPORT extern "C" __attribute__((visibility("default")))

INST_AIDE_EXPORT int SHFileCopy(HWND hwnd, const char* pFrom, const char* pTo, WORD fFlags, BOOL,
                                const char* lpszProgressTitle) {
  return RunShellOperation(FO_COPY, hwnd, pFrom, pTo, fFlags, lpszProgressTitle);
}

INST_AIDE_EXPORT int SHFileDelete(HWND hwnd, const char* pFrom, const char* pTo, WORD fFlags, BOOL,
                                  const char* lpszProgressTitle) {
  return RunShellOperation(FO_DELETE, hwnd, pFrom, pTo, fFlags, lpszProgressTitle);
}

INST_AIDE_EXPORT int SHFileMove(HWND hwnd, const char* pFrom, const char* pTo, WORD fFlags, BOOL,
                                const char* lpszProgressTitle) {
  return RunShellOperation(FO_MOVE, hwnd, pFrom, pTo, fFlags, lpszProgressTitle);
}

INST_AIDE_EXPORT int SHFileRename(HWND hwnd, const char* pFrom, const char* pTo, WORD fFlags, BOOL,
                                  const char* lpszProgressTitle) {
  return RunShellOperation(FO_RENAME, hwnd, pFrom, pTo, fFlags, lpszProgressTitle);
}

INST_AIDE_EXPORT BOOL setFileAttributes(const char* lpFileName, DWORD dwFileAttributes) {
  return SetFileAttributes(lpFileName, dwFileAttributes);
}

INST_AIDE_EXPORT DWORD getFileAttributes(const char* lpFileName) { return GetFileAttributes(lpFileName); }

// Moves put off until the next start of the computer do not exist here, so
// such a move fails (0) as on systems without them.
INST_AIDE_EXPORT BOOL moveFileEx(const char* lpExistingFileName, const char* lpNewFileName, DWORD dwFlags) {
  return MoveFileEx(lpExistingFileName, lpNewFileName, dwFlags);
}

INST_AIDE_EXPORT int SetDebugLevel(int level) { return debug_level.exchange(level); }

INST_AIDE_EXPORT int GetDebugLevel() { return debug_level.load(); }

INST_AIDE_EXPORT int CryptDecode(const char* in, char* out, int outLen) { return UnscrambleRecord(in, out, outLen); }
