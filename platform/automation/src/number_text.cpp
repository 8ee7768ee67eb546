/*
 * Converts between numbers and text by fixed rules. Reading has two stages: ParseDecimalText turns
 * text into an exact decimal (sign, trimmed digits, power of ten), then RoundDecimalText or
 * DecimalTextToDouble turns that into an integer or a double, so integer results are rounded from
 * the decimal digits and not from a binary fraction. Writing goes straight from value to text,
 * with FormatCurrency using FormatInteger for its whole part. No state is shared, and the readers
 * that return false leave their out parameter unwritten.
 */
#include "number_text.h"

#include "date_parts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace automation::detail {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Exponents beyond this are saturated; any non-zero value with one is out of
// every range anyway.
constexpr int64_t kExponentLimit = 1'000'000'000;

}  // namespace

bool ParseDecimalText(std::u16string_view text, DecimalText* out) {
  text = TrimBlanks(text);
  size_t i = 0;
  DecimalText dec;
  // One sign at most is taken here. In "--1" the second sign stops the digit loop at once and the
  // text is refused for having no mantissa digits.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) dec.negative = text[i++] == u'-';
  std::string digits;
  size_t mantissa_digits = 0;
  int64_t fraction_digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissa_digits) digits.push_back(static_cast<char>(text[i]));
  if (i < text.size() && text[i] == u'.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++mantissa_digits, ++fraction_digits)
      digits.push_back(static_cast<char>(text[i]));
  }
  // The count covers both sides of the point, so ".5" and "5." pass and "." alone does not.
  if (mantissa_digits == 0) return false;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative_exponent = text[i++] == u'-';
    if (i == text.size() || !IsDigit(text[i])) return false;
    // Digits past the limit are still consumed but no longer added. The test comes before the
    // multiplication, so the largest result is 9,999,999,999, which int64_t holds.
    for (; i < text.size() && IsDigit(text[i]); ++i)
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - u'0');
    if (negative_exponent) exponent = -exponent;
  }
  if (i != text.size()) return false;
  // All digits are zero, so the exponent is dropped: "0e999999999999" is plain zero and cannot
  // overflow later.
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    *out = DecimalText{dec.negative, {}, 0};
    return true;
  }
  const size_t last = digits.find_last_not_of('0');
  dec.digits = digits.substr(first, last - first + 1);
  // Each fraction digit lowers the exponent and each trailing zero cut off raises it. "1.50e3" has
  // digits "150" and two fraction digits; one zero is cut, leaving "15" and 3 - 2 + 1 = 2, that is
  // 15 × 10^2.
  dec.exponent = exponent - fraction_digits + static_cast<int64_t>(digits.size() - 1 - last);
  *out = std::move(dec);
  return true;
}

bool RoundDecimalText(const DecimalText& dec, int scale, Int128* out) {
  constexpr int64_t kMaxDigits = 20;
  if (dec.digits.empty()) {
    *out = 0;
    return true;
  }
  const int64_t size = static_cast<int64_t>(dec.digits.size());
  const int64_t exponent = dec.exponent + scale;
  // Digits before the decimal point, the rest being the fraction.
  const int64_t whole = size + exponent;
  // Refusing here bounds the loop below and keeps the value under 10^20, which fits both 128-bit
  // types.
  if (whole > kMaxDigits) return false;
  unsigned __int128 value = 0;
  // Positions past the last digit count as zeros: "12" with exponent 3 has whole = 5 and gives
  // 12000.
  for (int64_t k = 0; k < whole; ++k) value = value * 10 + (k < size ? dec.digits[k] - '0' : 0);
  // A negative `whole` means the fraction starts with a zero, so the value is below a half and
  // stays 0: 0.05 is "5" with exponent -2, hence whole = -1.
  if (whole >= 0 && whole < size) {
    // The fraction starts at digit `whole`; trailing zeros were removed, so
    // any digit after the first fraction digit makes it more than a half.
    const char first = dec.digits[whole];
    const bool more = whole + 1 < size;
    // An exact half goes up only when the value is odd: 2.5 stays 2 and 3.5 becomes 4.
    if (first > '5' || (first == '5' && (more || (value & 1)))) ++value;
  }
  *out = dec.negative ? -static_cast<Int128>(value) : static_cast<Int128>(value);
  return true;
}

bool DecimalTextToDouble(const DecimalText& dec, double* out) {
  // Zero is always +0: text never gives a negative zero (which would not
  // survive a trip through text, zero being written "0").
  if (dec.digits.empty()) {
    *out = 0.0;
    return true;
  }
  // Magnitude ≈ 10^(size + exponent - 1): decide far ranges without parsing.
  const int64_t magnitude = static_cast<int64_t>(dec.digits.size()) + dec.exponent;
  // Both limits lie well outside the double range (about 1e-324 to 1e308), so only clear cases are
  // settled here.
  if (magnitude > 400) return false;
  if (magnitude < -400) {
    *out = 0.0;
    return true;
  }
  const std::string text = dec.digits + "e" + std::to_string(dec.exponent);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports overflow and underflow with the same code, and the magnitude tells them
  // apart: "1e309" has magnitude 310 and fails, "1e-400" has -399 and becomes zero.
  if (ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return false;
    value = 0.0;
  } else if (ec != std::errc() || !std::isfinite(value)) {
    return false;
  }
  *out = value == 0.0 || !dec.negative ? value : -value;
  return true;
}

bool ParseBoolWord(std::u16string_view text, bool* value) {
  text = TrimBlanks(text);
  auto equals = [&](std::u16string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char16_t c = text[i];
      // Only ASCII letters are folded, so `word` must be lower case and the locale plays no part.
      if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equals(u"true")) {
    *value = true;
    return true;
  }
  if (equals(u"false")) {
    *value = false;
    return true;
  }
  return false;
}

double RoundHalfEven(double x) {
  const double below = std::floor(x);
  const double diff = x - below;
  if (diff > 0.5) return below + 1.0;
  if (diff < 0.5) return below;
  // For -2.5, `below` is -3 and odd, so the result is -2.
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::u16string FormatInteger(Int128 value) {
  const bool negative = value < 0;
  // Negated as unsigned, because the lowest Int128 has no positive counterpart.
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
  std::u16string out;
  // The body runs once even for zero, which gives "0".
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude);
  if (negative) out.insert(out.begin(), u'-');
  return out;
}

std::u16string FormatReal(double value, bool single) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
  if (value == 0) return u"0";
  // The shortest round-trip digits in scientific form: "d[.ddd]e±XX".
  char buf[64];
  const auto result =
      single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::scientific)
             : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, result.ptr - buf);
  const size_t e = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c >= '0' && c <= '9') digits.push_back(c);
  int exponent = 0;
  // from_chars does not accept a leading '+', so it is skipped; a '-' is left for it to read.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent <= 14) {
    const int whole = exponent + 1;  // digits before the point
    if (whole <= 0) {
      // 0.00001 has digits "1" and exponent -5, so whole = -4 and four zeros follow the point.
      out += "0." + std::string(-whole, '0') + digits;
    } else if (whole >= static_cast<int>(digits.size())) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  }
  return Widen(out);
}

std::u16string FormatCurrency(int64_t scaled) {
  const bool negative = scaled < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::u16string out = FormatInteger(static_cast<Int128>(magnitude / 10000));
  // The sign is added here because the whole part may be 0: -5000 gives "-0.5".
  if (negative) out.insert(out.begin(), u'-');
  uint64_t fraction = magnitude % 10000;
  if (fraction) {
    std::u16string tail;
    // Four digits are written whatever the value, which keeps the leading zeros: 1 becomes "0001"
    // and the text "0.0001".
    for (int i = 0; i < 4; ++i, fraction /= 10) tail.insert(tail.begin(), static_cast<char16_t>(u'0' + fraction % 10));
    tail.erase(tail.find_last_not_of(u'0') + 1);
    out += u"." + tail;
  }
  return out;
}

}  // namespace automation::detail
