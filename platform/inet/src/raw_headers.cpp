/*
 * Reads single facts out of a response head without copying it: the functions walk the block line
 * by line through NextLine, which shortens a view from the front. The field readers skip the
 * status line first and stop at the first empty line, so body bytes behind the head are not taken
 * for fields. Views handed out point into the caller's block and are valid only as long as it is.
 */
#include <inet/raw_headers.h>

#include <limits>

namespace inet {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Splits off the first line (without its line end) and advances `rest`.
std::string_view NextLine(std::string_view* rest) {
  // Without a '\n' the rest of the block is the last line; `rest` then becomes empty, which ends
  // the callers' loops.
  const size_t end = rest->find('\n');
  std::string_view line = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<uint32_t> StatusCodeOf(std::string_view block) {
  std::string_view rest = block;
  const std::string_view line = NextLine(&rest);
  if (line.substr(0, 5) != "HTTP/") return std::nullopt;
  const size_t space = line.find(' ');
  // The code needs three characters after the space: in "HTTP/1.1 200" the space is at 8, so 12
  // bytes are the minimum.
  if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
  const std::string_view code = line.substr(space + 1, 3);
  if (!IsDigit(code[0]) || !IsDigit(code[1]) || !IsDigit(code[2])) return std::nullopt;
  // A fourth character must be a space, so "HTTP/1.1 2000" is refused rather than read as 200.
  if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
  return static_cast<uint32_t>((code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0'));
}

std::optional<std::string_view> FindHeaderField(std::string_view block, std::string_view name) {
  std::string_view rest = block;
  NextLine(&rest);  // the status line
  while (!rest.empty()) {
    const std::string_view line = NextLine(&rest);
    if (line.empty()) break;  // the end of the head
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // The name is compared untrimmed: "Location : x" does not match "Location".
    if (EqualsNoCase(line.substr(0, colon), name)) return Trim(line.substr(colon + 1));
  }
  return std::nullopt;
}

namespace {

std::optional<uint64_t> DecimalOf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so the product cannot wrap. With 1844674407370955161 read so far,
    // a next digit 5 gives exactly the largest uint64_t, while a 6 lowers the limit to ...160 and
    // is refused.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

struct ContentLengthFields {
  bool present = false;
  std::optional<uint64_t> length;  // nullopt when present but not one agreed number
};

// Every Content-Length field of the head, each a number or a list of
// numbers separated by commas: one length when all of them agree.
ContentLengthFields ReadContentLength(std::string_view block) {
  ContentLengthFields fields;
  std::string_view rest = block;
  NextLine(&rest);  // the status line
  while (!rest.empty()) {
    const std::string_view line = NextLine(&rest);
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !EqualsNoCase(line.substr(0, colon), "Content-Length")) continue;
    std::string_view values = line.substr(colon + 1);
    for (bool more = true; more;) {
      const size_t comma = values.find(',');
      more = comma != std::string_view::npos;
      const auto value = DecimalOf(Trim(values.substr(0, comma)));
      if (more) values.remove_prefix(comma + 1);
      // The first bad or differing value settles the result for the whole head: "5, 5" gives 5,
      // while "5, 6", "5," and an empty field give present without a length.
      if (!value || (fields.present && fields.length != value)) return {true, std::nullopt};
      fields = {true, value};
    }
  }
  return fields;
}

}  // namespace

std::optional<uint64_t> ContentLengthOf(std::string_view block) { return ReadContentLength(block).length; }

bool ContentLengthIsValid(std::string_view block) {
  const ContentLengthFields fields = ReadContentLength(block);
  // ContentLengthOf returns nullopt both for a missing and for an unreadable field; `present`
  // tells the two apart here.
  return !fields.present || fields.length.has_value();
}

bool OffersBasicAuthentication(std::string_view block) {
  std::string_view rest = block;
  NextLine(&rest);
  while (!rest.empty()) {
    const std::string_view line = NextLine(&rest);
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !EqualsNoCase(line.substr(0, colon), "WWW-Authenticate")) continue;
    const std::string_view value = Trim(line.substr(colon + 1));
    // The scheme is the value's first word: `Basic realm="x"` gives "Basic". If it is another
    // scheme, the loop goes on to the next WWW-Authenticate field.
    const std::string_view scheme = value.substr(0, value.find_first_of(" ,"));
    if (EqualsNoCase(scheme, "Basic")) return true;
  }
  return false;
}

}  // namespace inet
