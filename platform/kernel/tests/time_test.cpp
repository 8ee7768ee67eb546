#include <kernel/time.h>

#include "command_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono;

std::string Format(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wDayOfWeek,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

// What GNU date prints for the instant, in the same layout.
std::string DateSays(const char* tz, long long ms) {
  long long seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  std::string out =
      CommandOutput(std::string("TZ=") + tz + " date -d @" + std::to_string(seconds) + " '+%Y-%m-%d %w %H:%M:%S'");
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%03lld", ms - seconds * 1000);
  return out.substr(0, out.find('\n')) + frac;
}

class Clock : public ::testing::Test {
 protected:
  void TearDown() override { kernel::SetUtcClockForTesting(nullptr); }
};

TEST_F(Clock, SystemAndLocalTimeMatchGnuDate) {
  const long long instants_ms[] = {
      0,              // the epoch, a Thursday
      951868799999,   // 2000-02-29 23:59:59.999, leap day
      2147483648000,  // past the 32-bit time_t
      -500,           // half a second before the epoch
      1767225600123,  // 2026-01-01 00:00:00.123
  };
  setenv("TZ", "JST-9", 1);
  for (long long ms : instants_ms) {
    SCOPED_TRACE(ms);
    kernel::SetUtcClockForTesting([ms] { return system_clock::time_point(milliseconds(ms)); });
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    EXPECT_EQ(Format(utc), DateSays("UTC0", ms));
    EXPECT_EQ(Format(local), DateSays("JST-9", ms));
  }
  unsetenv("TZ");
}

TEST_F(Clock, EmptyClockIsTheSystemClock) {
  kernel::SetUtcClockForTesting([] { return system_clock::time_point(); });
  kernel::SetUtcClockForTesting(nullptr);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_GE(now.wYear, 2024);
}

// The tick count is the monotonic clock's milliseconds modulo 2^32, which is
// what makes unsigned differences of tick counts valid across the wrap.
TEST(TickCount, IsTheMonotonicClockModulo2To32) {
  auto monotonic_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  };
  uint64_t before = monotonic_ms();
  DWORD tick = GetTickCount();
  uint64_t after = monotonic_ms();
  EXPECT_LE(static_cast<DWORD>(tick - static_cast<DWORD>(before)), after - before);

  DWORD start = GetTickCount();
  timespec pause{0, 30 * 1000000};
  nanosleep(&pause, nullptr);
  EXPECT_GE(static_cast<DWORD>(GetTickCount() - start), 30u);
}

}  // namespace
