// Conversion of a broken-down calendar time (proleptic Gregorian) to DATE, the
// days since 1899-12-30 with the time of day as the fraction.
#pragma once

#include <base/types.h>

#include <optional>

struct CivilTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Years 1900 to 9999, so a DATE is never negative: the automation encoding of
// times before 1899-12-30 counts the fraction the other way, which no HTTP
// date needs. The conversion is the platform's SystemTimeToVariantTime, so
// equal times give bit-identical values wherever a DATE is made.
std::optional<DATE> CivilTimeToDate(const CivilTime& t);
