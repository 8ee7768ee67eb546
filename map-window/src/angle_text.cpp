/*
 * Turns a position in 1/256 arc-seconds into a prefix letter followed by degrees, minutes, seconds
 * and tenths, separated by dots. The sign of a longitude or latitude only chooses the letter.
 */
#include <map_window/angle_text.h>

#include <cinttypes>
#include <cstdio>

namespace map_window {
namespace {

constexpr int64_t kPerSecond = 256;
constexpr int64_t kPerMinute = 60 * kPerSecond;
constexpr int64_t kPerDegree = 60 * kPerMinute;

std::string SignedAngleToText(char positive, char negative, LONG value) {
  // The absolute value is taken in 64 bits so that INT_MIN does not overflow.
  const int64_t wide = value;
  return wide >= 0 ? AngleToText(positive, wide) : AngleToText(negative, -wide);
}

}  // namespace

std::string AngleToText(char prefix, int64_t value) {
  int64_t degrees = value / kPerDegree;
  int64_t minutes = value % kPerDegree / kPerMinute;
  const int64_t rest = value % kPerMinute;
  int64_t seconds = rest / kPerSecond;
  // Hundredths of a second, rounded half up to tenths.
  int64_t tenths = (rest % kPerSecond * 100 / kPerSecond + 5) / 10;
  // Rounding can give ten tenths, so the carry runs from the smallest unit upward. 921599 splits
  // into 0, 59, 59 and a rest of 255, whose 99 hundredths round to 10 tenths; the three carries
  // then make it 1.0.0.0.
  if (tenths == 10) {
    tenths = 0;
    ++seconds;
  }
  if (seconds == 60) {
    seconds = 0;
    ++minutes;
  }
  if (minutes == 60) {
    minutes = 0;
    ++degrees;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%c%" PRId64 ".%" PRId64 ".%" PRId64 ".%" PRId64, prefix, degrees, minutes, seconds,
                tenths);
  return text;
}

std::string LongitudeToText(LONG longitude) { return SignedAngleToText('E', 'W', longitude); }

std::string LatitudeToText(LONG latitude) { return SignedAngleToText('N', 'S', latitude); }

}  // namespace map_window
