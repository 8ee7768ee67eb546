/*
 * Reverses the XOR scrambling of a unit body in place; the order of the passes does not affect the
 * result, but the four key bytes have to be copied before the header table changes them.
 */
#include "unit_scramble.h"

#include "unit_scramble_constants.h"

namespace fenric_vector {

bool DescrambleUnitData(uint8_t* body, size_t length) {
  if (body == nullptr || length < kUnitScrambleHeaderTable.size()) return false;

  const uint8_t keys[4] = {body[3], body[2], body[1], body[0]};
  for (size_t pass = 0; pass < kUnitScramblePasses.size(); ++pass) {
    const UnitScramblePass& p = kUnitScramblePasses[pass];
    const size_t step = keys[pass] % p.modulus + p.offset;  // at least 1: offsets are 1..255
    for (size_t pos = 4; pos < length; pos += step) body[pos] ^= static_cast<uint8_t>(step);
  }
  for (size_t i = 0; i < kUnitScrambleHeaderTable.size(); ++i) body[i] ^= kUnitScrambleHeaderTable[i];
  return true;
}

}  // namespace fenric_vector
