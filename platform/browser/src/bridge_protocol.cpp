/*
 * Turns the text of a page's request into a BridgeRequest and writes strings for the JSON that
 * goes to the page. ParseBridgeRequest cuts the text at each '!', matches the first piece with the
 * op table and gives the others to DecodeField, whose first character picks the decoder. A failure
 * at any depth comes back as nullopt and refuses the whole request, so a caller never sees one
 * decoded in part. Nothing here keeps state between calls.
 */
#include <browser/bridge_protocol.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace browser {
namespace {

// The characters a text carries unescaped. '!' and '*' are not among them, so a separator inside a
// text has to arrive escaped and cannot split its field.
bool IsPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Any other UTF-16 unit arrives as '*' and four hex digits: "a*0021b" gives "a!b". A character
// outside the BMP takes two escapes, one per surrogate.
std::optional<std::u16string> DecodeText(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsPlain(c)) {
      out.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    // An escape is five characters long. The loop keeps i below the size, so the subtraction
    // cannot wrap.
    if (c != '*' || text.size() - i < 5) return std::nullopt;
    unsigned unit = 0;
    for (size_t k = 1; k <= 4; ++k) {
      const int digit = HexDigit(text[i + k]);
      if (digit < 0) return std::nullopt;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    out.push_back(static_cast<char16_t>(unit));
    i += 5;
  }
  return out;
}

// A decimal int32: optional '-', 1 to 10 digits, in range.
std::optional<int32_t> DecodeInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // Ten digits at most, so the sum stays far inside int64 and the range can be tested afterwards.
  // Negating in 64 bits lets -2147483648 through while 2147483648 is refused.
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// A number as script prints it ("1.5", "-2e+30", "NaN", "Infinity").
std::optional<double> DecodeNumber(const std::u16string& text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  // The named values are matched before the character test below, which would refuse their
  // letters.
  if (ascii == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (ascii == "Infinity") return std::numeric_limits<double>::infinity();
  if (ascii == "-Infinity") return -std::numeric_limits<double>::infinity();
  for (char c : ascii)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
  char* end = nullptr;
  // strtod alone would also take leading spaces, hex and "inf", which the test above keeps out. It
  // stops at the first character it cannot use, so "1.5-2" ends early and the comparison of end
  // refuses it.
  const double value = std::strtod(ascii.c_str(), &end);
  if (end != ascii.c_str() + ascii.size()) return std::nullopt;
  return value;
}

// The first character is the kind and the rest its payload; u, n, t and f must have no payload.
std::optional<BridgeValue> DecodeField(std::string_view field) {
  if (field.empty()) return std::nullopt;
  BridgeValue value;
  const std::string_view rest = field.substr(1);
  using Kind = BridgeValue::Kind;
  switch (field.front()) {
    case 'u':
    case 'n':
    case 't':
    case 'f':
      if (!rest.empty()) return std::nullopt;
      value.kind = field.front() == 'u' ? Kind::kUndefined : field.front() == 'n' ? Kind::kNull : Kind::kBool;
      value.boolean = field.front() == 't';
      return value;
    case 'i':
    case 'o':
    case 'j': {
      const std::optional<int32_t> number = DecodeInt(rest);
      if (!number) return std::nullopt;
      value.kind = field.front() == 'i' ? Kind::kInt : field.front() == 'o' ? Kind::kObject : Kind::kScriptObject;
      value.integer = *number;
      return value;
    }
    case 's':
    case 'd': {
      // Numbers are text-encoded too, because '+' is not a plain character: 1e+30 arrives as
      // "d1e*002b30".
      std::optional<std::u16string> text = DecodeText(rest);
      if (!text) return std::nullopt;
      if (field.front() == 's') {
        value.kind = Kind::kString;
        value.text = std::move(*text);
        return value;
      }
      const std::optional<double> number = DecodeNumber(*text);
      if (!number) return std::nullopt;
      value.kind = Kind::kDouble;
      value.number = *number;
      return value;
    }
    default: return std::nullopt;
  }
}

struct OpName {
  std::string_view word;
  BridgeOp op;
};

constexpr OpName kOps[] = {
    {"get", BridgeOp::kGet},    {"put", BridgeOp::kPut},       {"call", BridgeOp::kCall},
    {"new", BridgeOp::kNew},    {"enum", BridgeOp::kEnum},     {"next", BridgeOp::kNext},
    {"free", BridgeOp::kFree},  {"advise", BridgeOp::kAdvise}, {"unadvise", BridgeOp::kUnadvise},
    {"ret", BridgeOp::kReturn}, {"err", BridgeOp::kError},     {"hello", BridgeOp::kHello},
};

// Highest digit first and padded with zeros: 0x2b gives "002b".
void AppendHex4(unsigned unit, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kHex[(unit >> shift) & 0xF]);
}

}  // namespace

std::optional<BridgeRequest> ParseBridgeRequest(std::string_view text) {
  if (text.size() > kMaxRequestBytes) return std::nullopt;
  // find gives npos when there is no '!', and min turns that into the end of the text: a bare word
  // is an op without fields.
  const size_t op_end = std::min(text.find('!'), text.size());
  BridgeRequest request;
  const std::string_view word = text.substr(0, op_end);
  const OpName* found = nullptr;
  for (const OpName& op : kOps)
    if (op.word == word) found = &op;
  if (!found) return std::nullopt;
  request.op = found->op;
  // `at` stands on the '!' before the next field: "get!o1!sName" starts at 3 and yields "o1", then
  // "sName". A trailing '!' makes an empty field, which DecodeField refuses.
  for (size_t at = op_end; at < text.size();) {
    const size_t start = at + 1;
    const size_t end = std::min(text.find('!', start), text.size());
    if (request.fields.size() == kMaxRequestFields) return std::nullopt;
    std::optional<BridgeValue> value = DecodeField(text.substr(start, end - start));
    if (!value) return std::nullopt;
    request.fields.push_back(std::move(*value));
    at = end;
  }
  return request;
}

void AppendJsonString(std::u16string_view text, std::string* out) {
  out->push_back('"');
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7F) {
      out->push_back(static_cast<char>(c));
    } else {
      out->append("\\u");
      AppendHex4(c, out);
    }
  }
  out->push_back('"');
}

}  // namespace browser
