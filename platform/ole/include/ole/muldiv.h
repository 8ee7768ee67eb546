// Scaling a 32-bit value by a ratio without intermediate overflow.
#pragma once

#include <base/types.h>

// number * numerator / denominator, computed in 64 bits and rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit.
INT MulDiv(INT number, INT numerator, INT denominator);
