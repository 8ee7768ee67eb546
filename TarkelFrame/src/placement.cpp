/*
 * Turns the stored text of a window placement into a structure and back, and fits a rectangle into
 * the work area. Parsing walks the text once with a shared position that each number and comma
 * moves forward, and gives up at the first mismatch. Clamping treats the horizontal and the
 * vertical axis alike, one span at a time.
 */
#include "placement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace tarkel_frame {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Reads one "%d" at `pos`: blanks, an optional sign, at least one digit.
std::optional<int32_t> ReadNumber(std::u16string_view text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) negative = text[pos++] == u'-';
  const size_t first_digit = pos;
  int64_t value = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
    value = value * 10 + (text[pos++] - u'0');
    // One more than the largest int32_t is let through until the sign is known: "-2147483648" is
    // valid, "2147483648" is refused below. Stopping here also keeps the 64-bit value from
    // overflowing.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (pos == first_digit) return std::nullopt;
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<WINDOWPLACEMENT> ParsePlacement(std::u16string_view text) {
  std::array<int32_t, 8> fields{};
  size_t pos = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    // Blanks are skipped only in front of a number, so "1, 0" is read but "1 ,0" is not.
    if (i > 0 && (pos >= text.size() || text[pos++] != u',')) return std::nullopt;
    const std::optional<int32_t> number = ReadNumber(text, pos);
    if (!number) return std::nullopt;
    fields[i] = *number;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(WINDOWPLACEMENT);
  placement.showCmd = static_cast<UINT>(fields[0]);
  if (placement.showCmd == SW_SHOWMINIMIZED) placement.showCmd = SW_SHOW;
  placement.flags = static_cast<UINT>(fields[1]);
  placement.ptMinPosition = {fields[2], fields[3]};
  placement.rcNormalPosition = {fields[4], fields[5], fields[6], fields[7]};
  return placement;
}

std::u16string FormatPlacement(const WINDOWPLACEMENT& placement) {
  const RECT& normal = placement.rcNormalPosition;
  // The unsigned members go through int32_t, so a value above 2147483647 is written as a negative
  // number that ParsePlacement accepts.
  const int64_t fields[] = {static_cast<int32_t>(placement.showCmd),
                            static_cast<int32_t>(placement.flags),
                            placement.ptMinPosition.x,
                            placement.ptMinPosition.y,
                            normal.left,
                            normal.top,
                            normal.right,
                            normal.bottom};
  std::u16string text;
  for (int64_t field : fields) {
    if (!text.empty()) text += u',';
    for (char c : std::to_string(field)) text += static_cast<char16_t>(c);
  }
  return text;
}

namespace {

// One axis: the span [low, high) moved into [area_low, area_high) and no
// longer than it.
std::pair<LONG, LONG> ClampSpan(LONG low, LONG high, LONG area_low, LONG area_high) {
  // For 2000 to 2672 in an area from 0 to 1920 the length is 672 and the start at most 1248, which
  // gives 1248 to 1920. The 64-bit differences cannot overflow, and a length no greater than the
  // area keeps the bounds of the second clamp in order.
  const int64_t area = std::max<int64_t>(int64_t{area_high} - area_low, 0);
  const int64_t length = std::clamp<int64_t>(int64_t{high} - low, 0, area);
  const int64_t start = std::clamp<int64_t>(low, area_low, int64_t{area_low} + area - length);
  return {static_cast<LONG>(start), static_cast<LONG>(start + length)};
}

}  // namespace

RECT ClampToWorkArea(const RECT& normal, const RECT& work_area) {
  const auto [left, right] = ClampSpan(normal.left, normal.right, work_area.left, work_area.right);
  const auto [top, bottom] = ClampSpan(normal.top, normal.bottom, work_area.top, work_area.bottom);
  return {left, top, right, bottom};
}

}  // namespace tarkel_frame
