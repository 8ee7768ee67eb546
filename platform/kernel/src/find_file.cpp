// Folder listing with Windows-style patterns, in a fixed order.
#include <kernel/file.h>

#include "file_path.h"
#include "waitable.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kernel::detail::FailWithErrno;

// One match, complete when the search starts; later calls copy `data` out and do not touch the
// disk again.
struct Entry {
  std::string name;
  WIN32_FIND_DATA data;
};

// The entries a search found; never signalled.
class FindList : public kernel::detail::Waitable {
 public:
  explicit FindList(std::vector<Entry> entries) : entries_(std::move(entries)) {}
  bool IsSignaled() const override { return false; }
  // The next entry, or null after the last.
  const Entry* Next() { return next_ < entries_.size() ? &entries_[next_++] : nullptr; }

 private:
  std::vector<Entry> entries_;
  // Index of the entry to hand out next; it only grows and stops at entries_.size().
  size_t next_ = 0;
};

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the UTF-8 character starting at `text[0]` (1 for a stray byte).
size_t CharLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte alone decides the length: 0xC3 gives 2, 0xE3 gives 3, and a continuation byte
  // such as 0xA9 gives 1. `text` must not be empty. The minimum below keeps a character cut off at
  // the end from reaching past the name.
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, text.size());
}

// "*" matches any run of characters, "?" exactly one (a UTF-8 character).
bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // Tries the rest of the pattern against each suffix of the name, the empty one included. For
    // "*.txt" and "a.txt", skip 0 compares ".txt" with "a.txt" and fails, then skip 1 compares it
    // with ".txt" and matches. Stepping by whole characters keeps a following "?" from starting
    // inside one.
    for (size_t skip = 0;; skip += CharLength(name.substr(skip))) {
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
      if (skip >= name.size()) return false;
    }
  }
  if (name.empty()) return false;
  if (pattern[0] == '?') return Matches(pattern.substr(1), name.substr(CharLength(name)));
  // Literals are compared byte by byte, so a multi-byte character matches only itself; case is
  // ignored for ASCII letters alone.
  return FoldCase(pattern[0]) == FoldCase(name[0]) && Matches(pattern.substr(1), name.substr(1));
}

// Runs of "*" match the same as one, and keep matching quick.
std::string CollapseStars(std::string_view pattern) {
  std::string out;
  for (char c : pattern)
    if (c != '*' || out.empty() || out.back() != '*') out.push_back(c);
  // In Windows patterns "*.*" also matches names without a dot, which the matcher itself would
  // refuse. The test follows the collapsing, so "**.*" ends up as "*" too.
  return out == "*.*" ? "*" : out;
}

FILETIME ToFileTime(const timespec& t) {
  // 100-nanosecond intervals since 1601-01-01.
  const uint64_t ticks =
      (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
  // The low half goes first. The Unix epoch gives 116444736000000000 ticks, split into low
  // 0xD53E8000 and high 0x019DB1DE.
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Sort key: "." and ".." first, then names by bytes without regard to ASCII
// case, then by bytes so that names differing only in case keep a fixed order.
bool ListedBefore(const Entry& a, const Entry& b) {
  const auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
  const auto folded = [](const std::string& n) {
    std::string out = n;
    for (char& c : out) c = FoldCase(c);
    return out;
  };
  // "a" sorts before "B" here although its byte is larger. "README" and "readme" fold to the same
  // text, so the byte comparison below puts "README" first.
  const int order = folded(a.name).compare(folded(b.name));
  return order != 0 ? order < 0 : a.name < b.name;
}

bool MakeEntry(const std::string& folder, const std::string& name, Entry& entry) {
  const std::string path = folder + "/" + name;
  struct stat info;
  // stat follows links; lstat is the fallback that keeps a dangling link in the listing. When both
  // fail, for instance because the file was deleted after readdir returned it, the caller skips
  // the name.
  if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) return false;
  const DWORD attributes = GetFileAttributes(path.c_str());
  entry.name = name;
  entry.data = {};
  entry.data.dwFileAttributes = attributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_ARCHIVE : attributes;
  entry.data.ftCreationTime = ToFileTime(info.st_ctim);
  entry.data.ftLastAccessTime = ToFileTime(info.st_atim);
  entry.data.ftLastWriteTime = ToFileTime(info.st_mtim);
  // Folders report size 0. A file of 5 GiB, 0x140000000 bytes, is split into high 1 and low
  // 0x40000000.
  const auto size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
  entry.data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  entry.data.nFileSizeLow = static_cast<DWORD>(size);
  // Copies the terminator as well when it fits; a longer name is cut, and the next line ends it
  // within the array.
  std::memcpy(entry.data.cFileName, name.c_str(), std::min<size_t>(name.size() + 1, MAX_PATH));
  entry.data.cFileName[MAX_PATH - 1] = '\0';
  return true;
}

}  // namespace

HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data) {
  const std::string native = kernel::detail::NativePath(pattern);
  if (native.empty() || data == nullptr) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return INVALID_HANDLE_VALUE;
  }
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  const std::string name_pattern = CollapseStars(slash == std::string::npos ? native : native.substr(slash + 1));

  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    FailWithErrno(errno);
    // A missing folder becomes ERROR_PATH_NOT_FOUND, which leaves ERROR_FILE_NOT_FOUND to mean
    // that the folder was read but nothing matched.
    if (GetLastError() == static_cast<DWORD>(ERROR_FILE_NOT_FOUND))
      SetLastError(static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<Entry> entries;
  while (const dirent* d = readdir(dir)) {
    Entry entry;
    if (Matches(name_pattern, d->d_name) && MakeEntry(folder, d->d_name, entry)) entries.push_back(std::move(entry));
  }
  closedir(dir);
  if (entries.empty()) {
    SetLastError(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    return INVALID_HANDLE_VALUE;
  }
  // readdir promises no order, so sorting is what makes the listing repeatable. It must come
  // before the first entry is taken below.
  std::sort(entries.begin(), entries.end(), ListedBefore);
  auto list = std::make_shared<FindList>(std::move(entries));
  *data = list->Next()->data;
  HANDLE find = kernel::detail::AddHandle(std::move(list));
  // AddHandle reports failure as null, while callers of this function test for
  // INVALID_HANDLE_VALUE.
  return find ? find : INVALID_HANDLE_VALUE;
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) {
  auto list = kernel::detail::FindHandleOf<FindList>(find);
  if (!list) return FALSE;
  // Checked before Next(), so a call with a null `data` does not use up an entry.
  if (data == nullptr) {
    SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return FALSE;
  }
  const Entry* entry = list->Next();
  if (entry == nullptr) {
    SetLastError(static_cast<DWORD>(ERROR_NO_MORE_FILES));
    return FALSE;
  }
  *data = entry->data;
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // The lookup as a FindList comes first, so a handle that fails it is not removed from the table.
  if (!kernel::detail::FindHandleOf<FindList>(find)) return FALSE;
  return kernel::detail::RemoveHandle(find) ? TRUE : FALSE;
}
