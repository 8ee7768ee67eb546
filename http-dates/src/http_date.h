// HTTP date routines: dates of HTTP header fields as OLE DATE values, and the
// current UTC time in the same form. Pure functions, safe on any thread.
#pragma once

#include <base/types.h>

#include <cstddef>
#include <cstdint>

// Reads "day month year hh:mm:ss" as scanf's "%2d %15s %4d %2d:%2d:%2d" does
// (anything after the seconds is ignored). The month is the first of "Jan" ..
// "Dec" equal to the token's first three letters, case-sensitively; a token
// that matches none is December. A text that does not give all six fields, or
// gives a field out of range (day 31 in November, hour 24, a year before 1900
// or a negative one), gives 0. A null text gives 0.
DATE ParseHttpDate(const char* text);

// Looks the field name up anywhere in the header block (case-sensitively; the
// block ends at its first zero byte). When the rest of its line is a date in
// one of the two obsolete HTTP forms, "Sunday, 06-Nov-94 08:49:37 GMT" (a
// two-digit year: 69 to 99 are 19xx, 00 to 68 are 20xx) or "Sun Nov  6
// 08:49:37 1994", that date goes into *out. Otherwise the first ',' at or
// after the field name is found, and the text after it is read with
// ParseHttpDate into *out: the standard form "Sun, 06 Nov 1994 08:49:37 GMT".
// Returns 0 then, or 1 when the field or the comma is missing, leaving *out
// as it was. An empty
// field name matches at the start of the block. A null field name or out
// pointer, or a null block with a non-zero size, is treated as not found.
int FindHttpDateField(const BYTE* block, size_t size, const char* field, DATE* out);

// The current UTC time to whole seconds.
DATE GetGmtNowDate();

// Seconds since 1970-01-01 00:00:00 UTC.
using UtcSecondsClock = int64_t (*)();

// Replaces the clock GetGmtNowDate reads; a null clock restores the system
// clock. Meant for tests; safe to call while other threads read the time.
void SetUtcClockForTesting(UtcSecondsClock clock);
