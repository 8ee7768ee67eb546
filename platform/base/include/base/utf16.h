// UTF-16 surrogates: telling them apart, and stepping over a text by code
// points. An unpaired surrogate is returned as itself, so that each caller
// decides whether it is replaced, refused or dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kFirstSupplementary = 0x10000;

constexpr bool IsLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The code point at text[*i]; advances *i past it (one unit, or two for a pair).
constexpr char32_t NextCodePoint(std::u16string_view text, size_t* i) {
  const char32_t unit = text[(*i)++];
  if (IsLeadSurrogate(unit) && *i < text.size() && IsTrailSurrogate(text[*i]))
    return kFirstSupplementary + ((unit - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
  return unit;
}

// Appends `c` as one unit, or as a pair above U+FFFF.
inline void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c < kFirstSupplementary) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= kFirstSupplementary;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace base
