/*
 * Range-checks the fields of a calendar time, then leaves the day arithmetic to the platform's
 * conversion.
 */
#include "civil_date.h"

#include <automation/date.h>

std::optional<DATE> CivilTimeToDate(const CivilTime& t) {
  // Must come before the casts to WORD: a month of 65537 would wrap to 1 and pass as January.
  if (t.year < 1900 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 ||
      t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return std::nullopt;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  DATE date = 0;
  if (!SystemTimeToVariantTime(&st, &date)) return std::nullopt;  // a day the month does not have
  return date;
}
