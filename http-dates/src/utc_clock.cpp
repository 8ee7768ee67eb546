/*
 * Turns Unix seconds, from the system clock or a replacement, into a DATE.
 */
#include <atomic>
#include <ctime>

#include "civil_date.h"
#include "http_date.h"

namespace {

std::atomic<UtcSecondsClock> g_testClock{nullptr};

int64_t SystemUtcSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

}  // namespace

void SetUtcClockForTesting(UtcSecondsClock clock) { g_testClock.store(clock); }

DATE GetGmtNowDate() {
  // Loaded once, so a concurrent reset to null cannot fall between the check and the call.
  const UtcSecondsClock clock = g_testClock.load();
  const time_t seconds = static_cast<time_t>(clock ? clock() : SystemUtcSeconds());
  tm utc{};
  // tm_year counts from 1900, so 0 to 8099 passes; checking first also keeps the addition below
  // from overflowing.
  if (!gmtime_r(&seconds, &utc) || utc.tm_year < 0 || utc.tm_year > 9999 - 1900) return 0;
  const CivilTime t{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
  return CivilTimeToDate(t).value_or(0);
}
