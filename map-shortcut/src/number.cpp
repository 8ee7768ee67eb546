/*
 * Parses a signed 32-bit decimal in one strict pass: white space is trimmed, one sign is taken,
 * and every remaining character must be a digit.
 */
#include <map_shortcut/map_shortcut.h>

namespace map_shortcut {
namespace {

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

std::optional<int32_t> ParseNumber(std::u16string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The magnitude stops growing once it is out of range, so it cannot wrap.
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    // The largest magnitude still multiplied is 2147483648, giving at most 21474836489, well
    // within 64 bits.
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (c - u'0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  // A magnitude of 2147483648 passes only with a minus sign.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace map_shortcut
