#include <base/mutex.h>
#include <kernel/time.h>

#include <time.h>

namespace {

base::Mutex g_clock_lock;
kernel::UtcClock g_clock GUARDED_BY(g_clock_lock);  // empty: the system clock

// Fills a SYSTEMTIME from broken-down time and the millisecond part.
void FillSystemTime(const struct tm& parts, int milliseconds, SYSTEMTIME* out) {
  out->wYear = static_cast<WORD>(parts.tm_year + 1900);
  out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  out->wDay = static_cast<WORD>(parts.tm_mday);
  out->wHour = static_cast<WORD>(parts.tm_hour);
  out->wMinute = static_cast<WORD>(parts.tm_min);
  out->wSecond = static_cast<WORD>(parts.tm_sec);
  out->wMilliseconds = static_cast<WORD>(milliseconds);
}

// Seconds since the epoch (rounded down) and the milliseconds after them.
std::pair<time_t, int> SplitNow() {
  using namespace std::chrono;
  auto ms = floor<milliseconds>(kernel::UtcNow()).time_since_epoch().count();
  auto seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  return {static_cast<time_t>(seconds), static_cast<int>(ms - seconds * 1000)};
}

}  // namespace

namespace kernel {

void SetUtcClockForTesting(UtcClock clock) {
  base::MutexLock guard(g_clock_lock);
  g_clock = std::move(clock);
}

std::chrono::system_clock::time_point UtcNow() {
  UtcClock clock;
  {
    base::MutexLock guard(g_clock_lock);
    clock = g_clock;
  }
  return clock ? clock() : std::chrono::system_clock::now();
}

}  // namespace kernel

DWORD GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

void GetSystemTime(SYSTEMTIME* time) {
  auto [seconds, ms] = SplitNow();
  struct tm parts {};
  gmtime_r(&seconds, &parts);
  FillSystemTime(parts, ms, time);
}

void GetLocalTime(SYSTEMTIME* time) {
  auto [seconds, ms] = SplitNow();
  struct tm parts {};
  tzset();  // follow changes of TZ, which localtime_r alone may not re-read
  localtime_r(&seconds, &parts);
  FillSystemTime(parts, ms, time);
}
