#include "http_date.h"

#include <array>
#include <optional>
#include <string_view>

#include "civil_date.h"

namespace {

// The white space of scanf in the C locale.
bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The few scanf conversions the date format uses, over a bounded text.
class FormatScanner {
 public:
  explicit FormatScanner(std::string_view text) : text_(text) {}

  // "%<width>d": leading white space, then a sign and digits, at most `width`
  // characters together, at least one digit.
  bool Integer(size_t width, int* out) {
    SkipSpace();
    bool negative = false;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      negative = text_[pos_] == '-';
      ++pos_;
      --width;
    }
    int value = 0;
    size_t digits = 0;
    while (digits < width && pos_ < text_.size() && IsDigit(text_[pos_])) {
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
      ++digits;
    }
    *out = negative ? -value : value;
    return digits > 0;
  }

  // "%<width>s": leading white space, then up to `width` other characters, at
  // least one.
  bool Token(size_t width, std::string_view* out) {
    SkipSpace();
    const size_t start = pos_;
    while (pos_ - start < width && pos_ < text_.size() && !IsScanSpace(text_[pos_])) ++pos_;
    *out = text_.substr(start, pos_ - start);
    return pos_ > start;
  }

  // Leading white space, then exactly `count` ASCII letters.
  bool Letters(size_t count, std::string_view* out) {
    SkipSpace();
    const size_t start = pos_;
    while (pos_ - start < count && pos_ < text_.size() && IsLetter(text_[pos_])) ++pos_;
    *out = text_.substr(start, pos_ - start);
    return out->size() == count;
  }

  // A plain format character: that very character, no white space before it.
  bool Literal(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && IsScanSpace(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

constexpr size_t kMonthTokenWidth = 15;

// Fixed English names, independent of any locale.
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The month of an exact three-letter name.
std::optional<int> MonthNumber(std::string_view name) {
  for (size_t i = 0; i < kMonthNames.size(); ++i)
    if (name == kMonthNames[i]) return static_cast<int>(i) + 1;
  return std::nullopt;
}

int MonthFromToken(std::string_view token) { return MonthNumber(token.substr(0, 3)).value_or(12); }

// "hh:mm:ss" after white space.
bool ScanTime(FormatScanner& scan, CivilTime* t) {
  return scan.Integer(2, &t->hour) && scan.Literal(':') && scan.Integer(2, &t->minute) && scan.Literal(':') &&
         scan.Integer(2, &t->second);
}

// A two-digit year as the POSIX and Python readers take it: 69 to 99 are
// 1969 to 1999, 00 to 68 are 2000 to 2068. So the "01-Jan-70" that servers
// send for a page that has already expired stays in the past.
int FullYear(int two_digits) { return two_digits + (two_digits >= 69 ? 1900 : 2000); }

// The obsolete form "06-Nov-94 08:49:37 GMT" that follows the weekday's comma.
std::optional<DATE> ParseRfc850(std::string_view text) {
  FormatScanner scan(text);
  CivilTime t;
  std::string_view month;
  int year = 0;
  if (!(scan.Integer(2, &t.day) && scan.Literal('-') && scan.Letters(3, &month) && scan.Literal('-') &&
        scan.Integer(2, &year) && ScanTime(scan, &t)))
    return std::nullopt;
  const std::optional<int> number = MonthNumber(month);
  if (!number || year < 0) return std::nullopt;
  t.month = *number;
  t.year = FullYear(year);
  return CivilTimeToDate(t);
}

// The C library's form "Sun Nov  6 08:49:37 1994", without a comma.
std::optional<DATE> ParseAsctime(std::string_view text) {
  FormatScanner scan(text);
  CivilTime t;
  std::string_view weekday, month;
  if (!(scan.Token(3, &weekday) && scan.Token(3, &month) && scan.Integer(2, &t.day) && ScanTime(scan, &t) &&
        scan.Integer(4, &t.year)))
    return std::nullopt;
  const std::optional<int> number = MonthNumber(month);
  if (!number) return std::nullopt;
  t.month = *number;
  return CivilTimeToDate(t);
}

// A field value in one of the two obsolete forms every HTTP recipient reads
// besides the standard one.
std::optional<DATE> ParseObsoleteForm(std::string_view value) {
  const size_t comma = value.find(',');
  return comma == std::string_view::npos ? ParseAsctime(value) : ParseRfc850(value.substr(comma + 1));
}

// "%2d %15s %4d %2d:%2d:%2d", then the fields as a DATE; 0 when a field is
// missing or out of range. The format's spaces need no step of their own: each
// conversion skips the white space before it.
DATE ParseDateText(std::string_view text) {
  FormatScanner scan(text);
  CivilTime t;
  std::string_view month;
  const bool complete =
      scan.Integer(2, &t.day) && scan.Token(kMonthTokenWidth, &month) && scan.Integer(4, &t.year) && ScanTime(scan, &t);
  if (!complete) return 0;
  t.month = MonthFromToken(month);
  return CivilTimeToDate(t).value_or(0);
}

}  // namespace

DATE ParseHttpDate(const char* text) { return text ? ParseDateText(text) : 0; }

int FindHttpDateField(const BYTE* block, size_t size, const char* field, DATE* out) {
  if (!field || !out || (!block && size > 0)) return 1;
  std::string_view text(reinterpret_cast<const char*>(block), size);
  text = text.substr(0, text.find('\0'));
  const size_t at = text.find(field);
  if (at == std::string_view::npos) return 1;
  std::string_view value = text.substr(at + std::string_view(field).size());
  value = value.substr(0, value.find_first_of("\r\n"));
  if (const std::optional<DATE> date = ParseObsoleteForm(value)) {
    *out = *date;
    return 0;
  }
  const size_t comma = text.find(',', at);
  if (comma == std::string_view::npos) return 1;
  *out = ParseDateText(text.substr(comma + 1));
  return 0;
}
