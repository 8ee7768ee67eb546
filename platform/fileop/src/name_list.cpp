#include "name_list.h"

#include <cstring>

namespace fileop {

std::optional<std::vector<std::string>> ReadNameList(const char* list, size_t limit) {
  std::vector<std::string> names;
  if (list == nullptr) return names;
  // memchr never reads past the zero it finds, so a short list is safe to
  // scan with a large limit.
  size_t at = 0;
  while (at < limit) {
    const void* end = memchr(list + at, '\0', limit - at);
    if (end == nullptr) return std::nullopt;
    const size_t length = static_cast<const char*>(end) - (list + at);
    if (length == 0) return names;
    names.emplace_back(list + at, length);
    at += length + 1;
  }
  return std::nullopt;
}

}  // namespace fileop
