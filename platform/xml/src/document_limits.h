// Limits on what a document may hold, checked in one pass over its bytes
// before the parser sees them. The parser's own check for repeated attribute
// names takes time growing with the square of an element's attribute count,
// so capping that count (and the size) keeps every load linear in the size.
#pragma once

#include <cstddef>
#include <string_view>

namespace zn_xml {

struct DocumentLimits {
  size_t max_bytes;
  int max_depth;       // elements inside one another, the root counting 1
  int max_attributes;  // on one element
};

// What any document may hold; a document object may be given lower limits.
inline constexpr DocumentLimits kDocumentLimits{8 * 1024 * 1024, 256, 256};

// Whether the markup of `bytes` stays within `limits`. Markup is found by the
// ASCII characters "<", ">", "/", "=" and the quotes, read as bytes, or as
// 16-bit units in a document that starts with a UTF-16 byte order mark or
// "<" as a 16-bit unit. Comments, processing instructions, declarations and
// CDATA sections are skipped. This is no well-formedness check: the parser
// makes that.
bool WithinLimits(std::string_view bytes, const DocumentLimits& limits);

}  // namespace zn_xml
