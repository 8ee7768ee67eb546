// Calendar fields of a DATE, shared by the SYSTEMTIME calls, the UTC helpers
// and the text form used by VariantChangeType.
#pragma once

#include <base/types.h>

#include <string>
#include <string_view>

namespace automation::detail {

struct DateParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day_of_week = 0;  // 0 = Sunday; set by DecodeDate only
};

// False when a field is out of range (years 100..9999).
bool EncodeDate(const DateParts& parts, DATE* out);
// False when the DATE is not finite or outside years 100..9999 once rounded
// to the nearest second.
bool DecodeDate(DATE date, DateParts* parts);

// The fixed, locale-free text form: "YYYY-MM-DD", followed by " HH:MM:SS"
// unless the time is midnight. Parsing takes that form with optional
// surrounding blanks, and also "YYYY-MM-DD HH:MM".
bool FormatDateText(DATE date, std::u16string* out);
bool ParseDateText(std::u16string_view text, DATE* out);

// Blanks allowed around numbers and dates in text: space, tab, CR, LF, VT, FF.
inline bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
std::u16string_view TrimBlanks(std::u16string_view text);

}  // namespace automation::detail
