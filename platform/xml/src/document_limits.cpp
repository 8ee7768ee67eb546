/*
 * Scans the raw markup of a document and says whether its size, nesting and attribute counts are
 * acceptable. WithinLimits checks the size first, then Utf16Units decides whether the bytes are
 * read in pairs, and one template does the same scan for either width. The scan keeps a single
 * position that only moves forward, so its work grows with the length of the text.
 */
#include "document_limits.h"

#include <algorithm>
#include <string>

namespace zn_xml {
namespace {

// One pass over the characters of a document (bytes or 16-bit units).
template <class Char>
bool MarkupWithinLimits(std::basic_string_view<Char> text, const DocumentLimits& limits) {
  using View = std::basic_string_view<Char>;
  const auto ascii = [](const char* s) {
    std::basic_string<Char> out;
    for (; *s; ++s) out += static_cast<Char>(*s);
    return out;
  };
  static const std::basic_string<Char> kComment = ascii("!--"), kCommentEnd = ascii("-->"), kCdata = ascii("![CDATA["),
                                       kCdataEnd = ascii("]]>"), kPiEnd = ascii("?>"), kTagEnd = ascii(">");
  size_t at = 0;
  // Moves past the next `end`, or to the end of the text.
  const auto skip_past = [&](const std::basic_string<Char>& end) {
    const size_t found = text.find(end, at);
    at = found == View::npos ? text.size() : found + end.size();
  };
  int depth = 0;
  while ((at = text.find(Char('<'), at)) != View::npos) {
    const size_t open = at++;
    const View rest = text.substr(at);
    if (rest.starts_with(kComment)) {
      // Stepping over the opening dashes first keeps them from being taken for part of the
      // comment's end.
      at += kComment.size();
      skip_past(kCommentEnd);
    } else if (rest.starts_with(kCdata)) {
      skip_past(kCdataEnd);
    } else if (rest.starts_with(Char('?'))) {
      skip_past(kPiEnd);
    } else if (rest.starts_with(Char('!'))) {
      skip_past(kTagEnd);
    } else if (rest.starts_with(Char('/'))) {
      // Extra end tags stop at 0, so they cannot buy room for deeper nesting later.
      depth = std::max(depth - 1, 0);
      skip_past(kTagEnd);
    } else {
      // An element counts before it is known to be empty, so with a limit of 16 even an empty
      // element inside 16 open ones is refused.
      if (++depth > limits.max_depth) return false;
      int attributes = 0;
      Char quote = 0;
      for (; at < text.size(); ++at) {
        const Char c = text[at];
        // Inside quotes only the same quote matters, so a > or = in a value neither ends the tag
        // nor counts as an attribute.
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == Char('"') || c == Char('\'')) {
          quote = c;
        } else if (c == Char('=')) {
          if (++attributes > limits.max_attributes) return false;
        } else if (c == Char('>')) {
          if (at > open + 1 && text[at - 1] == Char('/')) --depth;  // an empty element
          ++at;
          break;
        }
      }
    }
  }
  return true;
}

// The 16-bit units of a UTF-16 document, or nothing for any other.
bool Utf16Units(std::string_view bytes, std::u16string* units) {
  if (bytes.size() < 2) return false;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  bool little;
  if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == '<' && byte(1) == 0))
    little = true;
  else if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0 && byte(1) == '<'))
    little = false;
  else
    return false;
  // An odd last byte is dropped by the division.
  units->resize(bytes.size() / 2);
  for (size_t i = 0; i < units->size(); ++i) {
    const unsigned low = little ? byte(2 * i) : byte(2 * i + 1);
    const unsigned high = little ? byte(2 * i + 1) : byte(2 * i);
    (*units)[i] = static_cast<char16_t>(high << 8 | low);
  }
  return true;
}

}  // namespace

bool WithinLimits(std::string_view bytes, const DocumentLimits& limits) {
  if (bytes.size() > limits.max_bytes) return false;
  std::u16string units;
  if (Utf16Units(bytes, &units)) return MarkupWithinLimits(std::u16string_view(units), limits);
  return MarkupWithinLimits(bytes, limits);
}

}  // namespace zn_xml
