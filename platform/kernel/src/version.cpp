// Version blocks built from a program's ".zversion" section.
//
// Block layout: a DWORD with the number of UTF-16 units that follow, then
// "name\0value\0name\0value\0..." in UTF-16.
#include <kernel/codepage.h>
#include <kernel/error.h>
#include <kernel/unique_fd.h>
#include <kernel/version.h>

#include "file_path.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The only prefix VerQueryValue accepts. Blocks store bare names, so the prefix is compared and
// then dropped.
constexpr std::u16string_view kStringTable = u"\\StringFileInfo\\041104b0\\";

// The ".zversion" section of the file at `path`, read through a mapping so
// that a large program is not read as a whole.
std::optional<std::string> VersionSection(const char* path) {
  const std::string native = kernel::detail::NativePath(path);
  const kernel::UniqueFd fd(open(native.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    kernel::detail::FailWithErrno(errno);
    return std::nullopt;
  }
  struct stat info;
  std::optional<std::string> section;
  // An empty file is excluded because mmap refuses a length of zero.
  if (fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<size_t>(info.st_size);
    void* image = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (image != MAP_FAILED) {
      // `section` is a std::string with its own bytes, so it stays valid after the unmapping
      // below.
      section = kernel::ElfSection(std::string_view(static_cast<const char*>(image), size), ".zversion");
      munmap(image, size);
    }
  }
  // Once the file has opened, every failure ends here with the same error, whether the mapping
  // failed or the section is absent.
  if (!section) SetLastError(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  return section;
}

// The block's text: each "name=value" line as "name\0value\0". Text after a
// zero byte, lines without "=" and lines that are not UTF-8 are left out.
std::u16string BlockText(std::string_view lines) {
  // find returns npos when there is no zero byte, and substr then keeps the whole text.
  lines = lines.substr(0, lines.find('\0'));
  std::u16string text;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    // The first "=" splits the line, so "c=x=y" has the name "c" and the value "x=y".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const auto name = kernel::Utf8ToUtf16(line.substr(0, equals));
    const auto value = kernel::Utf8ToUtf16(line.substr(equals + 1));
    if (!name || !value) continue;
    text += *name + u'\0' + *value + u'\0';
  }
  return text;
}

std::optional<std::u16string> VersionBlockText(const char* path) {
  auto section = VersionSection(path);
  if (!section) return std::nullopt;
  return BlockText(*section);
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  // The sizes must be compared first, because std::equal reads as many units from `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

}  // namespace

DWORD GetFileVersionInfoSize(const char* path, DWORD* handle) {
  if (handle) *handle = 0;
  const auto text = VersionBlockText(path);
  if (!text) return 0;
  // The text for "a=1" is four units, two of them zeros, so the size is 4 + 8 = 12. A section
  // without usable lines still gives 4, which keeps 0 for failure.
  return static_cast<DWORD>(sizeof(DWORD) + text->size() * sizeof(char16_t));
}

BOOL GetFileVersionInfo(const char* path, DWORD, DWORD size, void* data) {
  // The text is built anew from the file on each call, so the buffer is checked against its
  // present length and not against an earlier size query.
  const auto text = VersionBlockText(path);
  if (!text) return FALSE;
  const DWORD units = static_cast<DWORD>(text->size());
  if (data == nullptr || size < sizeof units + units * sizeof(char16_t)) {
    SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    return FALSE;
  }
  // memcpy is used because `data` may have any alignment.
  std::memcpy(data, &units, sizeof units);
  std::memcpy(static_cast<char*>(data) + sizeof units, text->data(), units * sizeof(char16_t));
  return TRUE;
}

BOOL VerQueryValue(const void* block, const char* sub_block, void** value, UINT* length) {
  if (block == nullptr || sub_block == nullptr || value == nullptr || length == nullptr) return FALSE;
  // A query that is not valid UTF-8 becomes empty and fails the length test below. That test uses
  // "<=" so that a prefix with no name after it fails as well.
  const std::u16string query = kernel::Utf8ToUtf16(sub_block).value_or(u"");
  if (query.size() <= kStringTable.size() ||
      !EqualIgnoringCase(std::u16string_view(query).substr(0, kStringTable.size()), kStringTable))
    return FALSE;
  const std::u16string_view name = std::u16string_view(query).substr(kStringTable.size());
  DWORD units;
  // The unit count comes from the block itself, so `block` must be one that GetFileVersionInfo
  // filled completely.
  std::memcpy(&units, block, sizeof units);
  const auto* text = reinterpret_cast<const char16_t*>(static_cast<const char*>(block) + sizeof units);
  const std::u16string_view all(text, units);
  for (size_t at = 0; at < all.size();) {
    const size_t name_end = all.find(u'\0', at);
    // If no name end was found, npos + 1 wraps to 0 and this search is harmless; the next line
    // then leaves the loop.
    const size_t value_end = all.find(u'\0', name_end + 1);
    if (name_end == std::u16string_view::npos || value_end == std::u16string_view::npos) break;
    // Names ignore ASCII case, and the first of several equal names wins. The value returned
    // points into the caller's block and lives only as long as it. The length includes the closing
    // zero: for "a\0" "12\0", name_end is 1 and value_end is 4, which gives 3.
    if (EqualIgnoringCase(all.substr(at, name_end - at), name)) {
      *value = const_cast<char16_t*>(text + name_end + 1);
      *length = static_cast<UINT>(value_end - name_end);
      return TRUE;
    }
    at = value_end + 1;
  }
  return FALSE;
}
