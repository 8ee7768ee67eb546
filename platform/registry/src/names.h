// Key and value names: case-insensitive (ASCII letters folded to upper case),
// case-preserving; key paths are components joined by "\".
#pragma once

#include <kernel/error.h>

#include <string>
#include <string_view>
#include <vector>

namespace registry::detail {

inline constexpr size_t kMaxKeyNameSize = 255;
inline constexpr size_t kMaxValueNameSize = 16383;
inline constexpr size_t kMaxKeyDepth = 512;

inline char FoldChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Orders names as the enumerations list them; equal names are one name.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(FoldChar(a[i]));
      auto y = static_cast<unsigned char>(FoldChar(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

inline bool IsValidKeyName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxKeyNameSize && name.find('\\') == std::string_view::npos;
}

// Appends the components of `path` ("a\b\c"; null or empty: none) to `out`.
// ERROR_INVALID_PARAMETER for an empty component or one that is too long.
inline LONG AppendPath(const char* path, std::vector<std::string>& out) {
  if (!path || !*path) return ERROR_SUCCESS;
  std::string_view rest(path);
  while (true) {
    size_t cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    if (!IsValidKeyName(part)) return ERROR_INVALID_PARAMETER;
    out.emplace_back(part);
    if (out.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (cut == std::string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(cut + 1);
  }
}

}  // namespace registry::detail
