// DATE (days since 1899-12-30, proleptic Gregorian calendar, the time of day as
// the fraction) and its conversion to and from calendar fields. A DATE before
// day 0 counts its fraction away from day 0: -1.25 is 1899-12-29 06:00.
// Every conversion builds a DATE with the one formula
//   days ± (hour*3600 + minute*60 + second) / 86400.0
// so equal times always give bit-identical values. Seconds are the finest
// unit: milliseconds are not stored, and reading a DATE rounds to the
// nearest second. Years run from 100 to 9999.
#pragma once

#include <base/types.h>
#include <kernel/time.h>

#include <cstdint>
#include <optional>

// SYSTEMTIME (wMilliseconds must be below 1000 on input and is always 0 on
// output; wDayOfWeek is ignored on input) is the kernel's calendar time type.

// FALSE for a field out of range (month 13, 31 November, hour 24, year 99).
INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* out);
// FALSE when the DATE is not finite or lies outside years 100..9999.
INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st);

namespace automation {

// Seconds since 1970-01-01 00:00:00 UTC ↔ DATE in UTC.
std::optional<DATE> DateFromUnixTime(int64_t seconds);
std::optional<int64_t> UnixTimeFromDate(DATE date);

}  // namespace automation
