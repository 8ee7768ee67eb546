// Numbers as text, independent of the process locale.
//
// Reading accepts: optional blanks, an optional sign '+' or '-', decimal
// digits with at most one '.', at least one digit, an optional exponent
// ('e' or 'E', an optional sign, at least one digit), optional blanks.
// Everything else is refused: thousands separators, currency symbols,
// parentheses for negatives, trailing signs, "&H"/"&O" radix forms, "Inf" and
// "NaN", full-width digits. Refusing keeps the accepted set unambiguous in
// every locale.
//
// Writing gives the shortest text that reads back to the same value: plain
// decimals for exponents from -5 to 14 ("1.5", "-3", "0.00001",
// "123456789012345"), otherwise a mantissa and a signed exponent of at least two
// digits ("1E+20", "1.5E-07"); "NaN", "Infinity" and "-Infinity" for the
// values that have no number form (they do not read back).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace automation::detail {

using Int128 = __int128;

// value = ±digits × 10^exponent.
struct DecimalText {
  bool negative = false;
  std::string digits;  // significant digits without leading or trailing zeros; empty for zero
  int64_t exponent = 0;
};

bool ParseDecimalText(std::u16string_view text, DecimalText* out);

// value × 10^scale rounded to an integer, half to even; false when its
// magnitude has more than 20 digits.
bool RoundDecimalText(const DecimalText& dec, int scale, Int128* out);

// The nearest double; false when the magnitude is beyond the double range.
bool DecimalTextToDouble(const DecimalText& dec, double* out);

// "True" or "False" in any case, with optional blanks.
bool ParseBoolWord(std::u16string_view text, bool* value);

// Rounds half to even (banker's rounding).
double RoundHalfEven(double x);

std::u16string FormatInteger(Int128 value);
// `single` writes the shortest text for the float value.
std::u16string FormatReal(double value, bool single);
// A currency amount (value × 10,000) with the fraction's trailing zeros dropped.
std::u16string FormatCurrency(int64_t scaled);

}  // namespace automation::detail
