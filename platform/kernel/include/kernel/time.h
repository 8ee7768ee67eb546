// Tick count and calendar time. The UTC clock is injectable so tests pin the
// date; the tick count always follows the monotonic clock.
#pragma once

#include <base/types.h>

#include <chrono>
#include <functional>

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1 = January
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// Milliseconds of the monotonic clock, modulo 2^32: it wraps after 49.7
// days, so elapsed times are computed as unsigned 32-bit differences.
DWORD GetTickCount();

// The current time in UTC and in the local time zone (TZ).
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);

namespace kernel {

using UtcClock = std::function<std::chrono::system_clock::time_point()>;

// The clock behind GetSystemTime and GetLocalTime; an empty function puts
// the system clock back.
void SetUtcClockForTesting(UtcClock clock);

// The current time from that clock.
std::chrono::system_clock::time_point UtcNow();

}  // namespace kernel
