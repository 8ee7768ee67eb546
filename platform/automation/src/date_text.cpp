/*
 * Writes a DATE as fixed-layout text and reads it back, leaving range and calendar rules to
 * DecodeDate and EncodeDate. The parser consumes a view from the front: a helper removes what it
 * matched and leaves the view untouched on failure, so optional parts can be tried in place.
 */
#include "date_parts.h"

#include <cstdio>

namespace automation::detail {

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool FormatDateText(DATE date, std::u16string* out) {
  DateParts p;
  if (!DecodeDate(date, &p)) return false;
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  // The parts are already rounded, so a time within half a second of midnight prints as a date
  // alone.
  if (p.hour || p.minute || p.second)
    n += std::snprintf(buf + n, sizeof buf - n, " %02d:%02d:%02d", p.hour, p.minute, p.second);
  out->assign(buf, buf + n);
  return true;
}

namespace {

// Reads exactly `digits` decimal digits.
bool ReadNumber(std::u16string_view& text, size_t digits, int* value) {
  if (text.size() < digits) return false;
  int v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  text.remove_prefix(digits);
  *value = v;
  return true;
}

bool ReadChar(std::u16string_view& text, char16_t c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool ParseDateText(std::u16string_view text, DATE* out) {
  text = TrimBlanks(text);
  DateParts p;
  if (!ReadNumber(text, 4, &p.year) || !ReadChar(text, u'-') || !ReadNumber(text, 2, &p.month) ||
      !ReadChar(text, u'-') || !ReadNumber(text, 2, &p.day))
    return false;
  if (ReadChar(text, u' ')) {
    if (!ReadNumber(text, 2, &p.hour) || !ReadChar(text, u':') || !ReadNumber(text, 2, &p.minute)) return false;
    // Once the second colon is consumed, two digits must follow: "12:30:" fails.
    if (ReadChar(text, u':') && !ReadNumber(text, 2, &p.second)) return false;
  }
  // Leftover text fails, as does an impossible day such as 2023-02-29.
  return text.empty() && EncodeDate(p, out);
}

}  // namespace automation::detail
