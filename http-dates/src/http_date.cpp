#include "http_date.h"

#include <array>
#include <string_view>

#include "civil_date.h"

namespace {

// The white space of scanf in the C locale.
bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

int MonthFromToken(std::string_view token) {
  for (size_t i = 0; i < kMonthNames.size(); ++i)
    if (token.substr(0, 3) == kMonthNames[i]) return static_cast<int>(i) + 1;
  return 12;
}

// "%2d %15s %4d %2d:%2d:%2d", then the fields as a DATE; 0 when a field is
// missing or out of range. The format's spaces need no step of their own: each
// conversion skips the white space before it.
DATE ParseDateText(std::string_view text) {
  FormatScanner scan(text);
  CivilTime t;
  std::string_view month;
  const bool complete = scan.Integer(2, &t.day) && scan.Token(kMonthTokenWidth, &month) && scan.Integer(4, &t.year) &&
                        scan.Integer(2, &t.hour) && scan.Literal(':') && scan.Integer(2, &t.minute) &&
                        scan.Literal(':') && scan.Integer(2, &t.second);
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
  const size_t comma = text.find(',', at);
  if (comma == std::string_view::npos) return 1;
  *out = ParseDateText(text.substr(comma + 1));
  return 0;
}
