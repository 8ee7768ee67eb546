// How the indexes of the vector map object's settings name what they change:
// note-font indexes name font slots, object indexes name object classes, and
// mark indexes name ranges of mark codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace fenric_vector {

inline constexpr int32_t kNoteFontIndexes = 6;
inline constexpr int32_t kObjectIndexes = 248;  // classes 8-255
inline constexpr int32_t kMarkIndexes = 105;

// The font slot of note-font index 0-5.
inline std::optional<uint8_t> NoteFontSlot(int32_t index) {
  constexpr std::array<uint8_t, kNoteFontIndexes> kSlots = {0, 1, 2, 3, 8, 4};
  if (index < 0 || index >= kNoteFontIndexes) return std::nullopt;
  return kSlots[index];
}

// The object class of object index 0-247.
inline std::optional<uint8_t> ObjectClassOf(int32_t index) {
  if (index < 0 || index >= kObjectIndexes) return std::nullopt;
  return static_cast<uint8_t>(index + 8);
}

struct MarkCodeRange {
  uint8_t first;
  uint8_t last;
};

// The mark codes of mark index 0-104.
inline std::optional<MarkCodeRange> MarkCodesOf(int32_t index) {
  struct Span {
    int32_t first_index, last_index, first_code, last_code;  // a single range, or one code per index
  };
  constexpr Span kSpans[] = {{0, 0, 0, 0},         {1, 1, 1, 1},        {2, 2, 2, 3},        {3, 3, 4, 5},
                             {4, 12, 6, 14},       {13, 82, 36, 105},   {83, 101, 110, 128}, {102, 102, 130, 130},
                             {103, 103, 131, 146}, {104, 104, 147, 162}};
  for (const Span& span : kSpans) {
    if (index < span.first_index || index > span.last_index) continue;
    if (span.first_index == span.last_index) {
      return MarkCodeRange{static_cast<uint8_t>(span.first_code), static_cast<uint8_t>(span.last_code)};
    }
    const auto code = static_cast<uint8_t>(span.first_code + index - span.first_index);
    return MarkCodeRange{code, code};
  }
  return std::nullopt;
}

}  // namespace fenric_vector
