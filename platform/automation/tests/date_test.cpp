// DATE ↔ SYSTEMTIME and DATE ↔ Unix time, checked against Python's datetime.
#include <automation/date.h>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "reference.h"

namespace {

// from_chars ignores the locale and rounds to the nearest double, which the bit comparisons below
// depend on. Text that does not parse gives 0.
double ParseDouble(const std::string& s) {
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

// The third SYSTEMTIME field, wDayOfWeek, stays 0 whatever the date is, so the conversions that
// succeed below show that it is not checked on input.
SYSTEMTIME Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return SYSTEMTIME{WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(s), WORD(ms)};
}

TEST(Date, MatchesPythonDatetimeBitForBit) {
  const auto rows = RunReference("dates", 3000, 7);
  // Without this check an empty result would let the loop, and so the test, pass without comparing
  // anything.
  ASSERT_GT(rows.size(), 3000u) << "reference.py did not run";
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 9u);
    SCOPED_TRACE(r[0] + "-" + r[1] + "-" + r[2] + " " + r[3] + ":" + r[4] + ":" + r[5]);
    const SYSTEMTIME st =
        Time(std::stoi(r[0]), std::stoi(r[1]), std::stoi(r[2]), std::stoi(r[3]), std::stoi(r[4]), std::stoi(r[5]));
    const double expected = ParseDouble(r[7]);
    DATE date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&st, &date));
    // Comparing bits catches an error in the last place and tells -0.0 from 0.0, which == would
    // treat as equal.
    EXPECT_EQ(std::bit_cast<uint64_t>(date), std::bit_cast<uint64_t>(expected)) << date << " vs " << r[7];

    SYSTEMTIME back{};
    // Starts from the reference value rather than from `date`, so matching errors in the two
    // directions cannot cancel out.
    ASSERT_TRUE(VariantTimeToSystemTime(expected, &back));
    EXPECT_EQ(back.wYear, st.wYear);
    EXPECT_EQ(back.wMonth, st.wMonth);
    EXPECT_EQ(back.wDay, st.wDay);
    EXPECT_EQ(back.wHour, st.wHour);
    EXPECT_EQ(back.wMinute, st.wMinute);
    EXPECT_EQ(back.wSecond, st.wSecond);
    EXPECT_EQ(back.wDayOfWeek, std::stoi(r[6]));
    EXPECT_EQ(back.wMilliseconds, 0);

    const int64_t unix = std::stoll(r[8]);
    EXPECT_EQ(automation::UnixTimeFromDate(expected), unix);
    const auto from_unix = automation::DateFromUnixTime(unix);
    ASSERT_TRUE(from_unix);
    EXPECT_EQ(std::bit_cast<uint64_t>(*from_unix), std::bit_cast<uint64_t>(expected));
  }
}

TEST(Date, NegativeDatesCountTheFractionAwayFromDayZero) {
  SYSTEMTIME st{};
  // Day -1 is 1899-12-29, and the fraction .25 still runs forward from its midnight: 06:00 on the
  // 29th, not 18:00 on the 28th.
  ASSERT_TRUE(VariantTimeToSystemTime(-1.25, &st));
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wHour, 6);
  // -0.25 and 0.25 are the same time of day 0.
  ASSERT_TRUE(VariantTimeToSystemTime(-0.25, &st));
  EXPECT_EQ(st.wDay, 30);
  EXPECT_EQ(st.wHour, 6);
  // Rounding up to midnight moves to the next calendar day in either direction.
  ASSERT_TRUE(VariantTimeToSystemTime(-1.9999999, &st));
  // 0.9999999 of a day is 86399.99 seconds, which rounds to 86400, so the 29th becomes midnight on
  // the 30th.
  EXPECT_EQ(st.wMonth, 12);
  EXPECT_EQ(st.wDay, 30);
  EXPECT_EQ(st.wHour, 0);
  // Day 1 is 1899-12-31, so the same rounding carries into the next month and year.
  ASSERT_TRUE(VariantTimeToSystemTime(1.9999999, &st));
  EXPECT_EQ(st.wYear, 1900);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wHour, 0);
}

TEST(Date, FieldsOutOfRangeFail) {
  DATE d = 123;
  // Each entry breaks one limit. 1900 is divisible by 4 but is not a leap year, and the years 99
  // and 10000 lie just outside 100 to 9999.
  for (const SYSTEMTIME& st :
       {Time(2023, 13, 1), Time(2023, 0, 1), Time(2023, 11, 31), Time(2023, 2, 29), Time(1900, 2, 29), Time(2023, 1, 0),
        Time(2023, 1, 1, 24), Time(2023, 1, 1, 25), Time(2023, 1, 1, 0, 60), Time(2023, 1, 1, 0, 0, 60),
        Time(2023, 1, 1, 0, 0, 0, 1000), Time(99, 12, 31), Time(10000, 1, 1)}) {
    EXPECT_FALSE(SystemTimeToVariantTime(&st, &d)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
  }
  EXPECT_EQ(d, 123) << "a failed call leaves the output alone";
  const SYSTEMTIME leap = Time(2000, 2, 29, 0, 0, 0, 999);
  EXPECT_TRUE(SystemTimeToVariantTime(&leap, &d)) << "milliseconds are accepted and dropped";
  // 2000-01-01 is day 36526 and February 29 comes 59 days later; the 999 ms leave no fraction
  // behind.
  EXPECT_EQ(d, 36585.0);

  SYSTEMTIME st{};
  // The first two values are one day beyond either end of the range. The third lies within the
  // last day, but rounds up to midnight of day 2958466 and so must fail as well.
  for (double bad : {-657435.0, 2958466.0, 2958465.99999999, std::nan(""), double{INFINITY}, -double{INFINITY}}) {
    EXPECT_FALSE(VariantTimeToSystemTime(bad, &st)) << bad;
    EXPECT_FALSE(automation::UnixTimeFromDate(bad)) << bad;
  }
  EXPECT_FALSE(automation::DateFromUnixTime(std::numeric_limits<int64_t>::min()));
  EXPECT_FALSE(automation::DateFromUnixTime(253402300800));  // 10000-01-01
  EXPECT_FALSE(SystemTimeToVariantTime(nullptr, &d));
}

}  // namespace
