/*
 * Converts between DATE values, calendar fields, SYSTEMTIME and Unix seconds by way of a whole day
 * number and the seconds into that day. Reading a DATE runs through SplitDate and then
 * PartsFromDay, which makes the final year check; ComposeDate does the building. DATE day numbers
 * count from 1899-12-30 but the civil-calendar helpers count from 1970-01-01, so
 * kDateEpochFromUnix is applied at each crossing. No state is kept.
 */
#include <automation/date.h>

#include "date_parts.h"

#include <cmath>

namespace automation::detail {
namespace {

// Day 0 of DATE (1899-12-30) counted from 1970-01-01.
constexpr int64_t kDateEpochFromUnix = -25569;
constexpr int64_t kSecondsPerDay = 86400;

// Rounds toward minus infinity where plain division truncates toward zero: -1 / 7 gives 0, less 1
// is -1. Dates before 1970 depend on this.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as months 10 and 11 of the previous year, which puts the leap day
  // last and keeps it out of the month formula.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing. The last term matters on the final day of an era:
  // 146096 - 100 + 4 - 1 = 145999 gives year 399, not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}
static_assert(DaysFromCivil(1899, 12, 30) == kDateEpochFromUnix);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1..12 here; EncodeDate tests it before making this call.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The one formula every DATE is built with.
DATE ComposeDate(int64_t day, int64_t seconds) {
  const double fraction = static_cast<double>(seconds) / 86400.0;
  const double whole = static_cast<double>(day);
  // The fraction is a magnitude even for negative days: day -1 at 06:00 is -1.25, not -0.75.
  return day >= 0 ? whole + fraction : whole - fraction;
}

// Splits a DATE into its day number and seconds into that day, rounding to
// the nearest second (a rounded 24:00 is the next calendar day's midnight).
bool SplitDate(DATE date, int64_t* day, int64_t* seconds) {
  // Years 100..9999, with room for rounding checked by the caller.
  if (!std::isfinite(date) || !(date > -657435.0 && date < 2958466.0)) return false;
  const double whole = std::trunc(date);
  // Mirrors ComposeDate, so -1.25 gives day -1 and 21600 seconds.
  const double fraction = std::fabs(date - whole);
  *day = static_cast<int64_t>(whole);
  *seconds = static_cast<int64_t>(std::floor(fraction * 86400.0 + 0.5));
  if (*seconds >= kSecondsPerDay) {
    *day += 1;
    *seconds -= kSecondsPerDay;
  }
  return true;
}

bool PartsFromDay(int64_t day, int64_t seconds, DateParts* parts) {
  const int64_t unix_day = day + kDateEpochFromUnix;
  int y, m, d;
  CivilFromDays(unix_day, &y, &m, &d);
  // Rounding in SplitDate can carry the last half second of 9999 into year 10000, which is
  // rejected here.
  if (y < 100 || y > 9999) return false;
  parts->year = y;
  parts->month = m;
  parts->day = d;
  parts->hour = static_cast<int>(seconds / 3600);
  parts->minute = static_cast<int>(seconds / 60 % 60);
  parts->second = static_cast<int>(seconds % 60);
  // Floor division keeps the result in 0..6 for earlier days too: day -5 gives -5 + 7 + 4 = 6, a
  // Saturday.
  parts->day_of_week = static_cast<int>(unix_day - FloorDiv(unix_day + 4, 7) * 7 + 4);  // 1970-01-01: Thursday
  return true;
}

}  // namespace

bool EncodeDate(const DateParts& p, DATE* out) {
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
      p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
      p.second < 0 || p.second > 59)
    return false;
  const int64_t day = DaysFromCivil(p.year, p.month, p.day) - kDateEpochFromUnix;
  *out = ComposeDate(day, p.hour * 3600 + p.minute * 60 + p.second);
  return true;
}

bool DecodeDate(DATE date, DateParts* parts) {
  int64_t day, seconds;
  return SplitDate(date, &day, &seconds) && PartsFromDay(day, seconds, parts);
}

}  // namespace automation::detail

using automation::detail::DateParts;

INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* out) {
  if (!st || !out || st->wMilliseconds > 999) return FALSE;
  // Milliseconds are range-checked but dropped, and wDayOfWeek is not read.
  const DateParts parts{st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond};
  return automation::detail::EncodeDate(parts, out) ? TRUE : FALSE;
}

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* st) {
  DateParts p;
  if (!st || !automation::detail::DecodeDate(date, &p)) return FALSE;
  *st = SYSTEMTIME{static_cast<WORD>(p.year),        static_cast<WORD>(p.month),
                   static_cast<WORD>(p.day_of_week), static_cast<WORD>(p.day),
                   static_cast<WORD>(p.hour),        static_cast<WORD>(p.minute),
                   static_cast<WORD>(p.second),      0};
  return TRUE;
}

namespace automation {

std::optional<DATE> DateFromUnixTime(int64_t seconds) {
  const int64_t unix_day = detail::FloorDiv(seconds, detail::kSecondsPerDay);
  // Outside years 100..9999 long before the arithmetic could overflow.
  if (unix_day < -700000 || unix_day > 3000000) return std::nullopt;
  DateParts parts;
  const int64_t day = unix_day - detail::kDateEpochFromUnix;
  // Called for its year check alone; the parts are discarded. Second -1 arrives as Unix day -1
  // with 86399 seconds.
  if (!detail::PartsFromDay(day, seconds - unix_day * detail::kSecondsPerDay, &parts)) return std::nullopt;
  return detail::ComposeDate(day, seconds - unix_day * detail::kSecondsPerDay);
}

std::optional<int64_t> UnixTimeFromDate(DATE date) {
  int64_t day, seconds;
  DateParts parts;
  if (!detail::SplitDate(date, &day, &seconds) || !detail::PartsFromDay(day, seconds, &parts)) return std::nullopt;
  return (day + detail::kDateEpochFromUnix) * detail::kSecondsPerDay + seconds;
}

}  // namespace automation
