// MulDiv with rounding half away from zero.
#include <ole/muldiv.h>

#include <cstdlib>
#include <limits>

INT MulDiv(INT number, INT numerator, INT denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  uint64_t magnitude = static_cast<uint64_t>(std::llabs(product));
  uint64_t divisor = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(denominator)));
  // Adding half the divisor rounds halves up: 7 x 1 / 2 is (7 + 1) / 2 = 4. The sign was taken off
  // first, so -7 gives -4.
  uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (quotient > static_cast<uint64_t>(std::numeric_limits<INT>::max())) return -1;
  return negative ? -static_cast<INT>(quotient) : static_cast<INT>(quotient);
}
