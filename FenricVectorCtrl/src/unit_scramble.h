// Removal of the scrambling the map service applies to a unit body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fenric_vector {

// Unscrambles `length` bytes at `body` in place. The first four bytes are the
// keys; each of the four passes, keyed in turn by bytes 3, 2, 1 and 0, XORs
// every step-th byte from position 4 on with its step; then the first eleven
// bytes are XORed with the header table. A body shorter than that table
// cannot be a unit: it is left untouched and the result is false.
bool DescrambleUnitData(uint8_t* body, size_t length);

}  // namespace fenric_vector
