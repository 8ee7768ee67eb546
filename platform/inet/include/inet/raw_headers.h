// Reading a raw response header block (status line, header lines, each
// ending in CR LF or LF). Every function takes any bytes and never reads
// outside them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace inet {

// The three-digit status of a status line "HTTP/<version> <code> ...".
std::optional<uint32_t> StatusCodeOf(std::string_view block);
// The value of the first field named `name` (case-insensitive), without the
// spaces and tabs around it.
std::optional<std::string_view> FindHeaderField(std::string_view block, std::string_view name);
// Content-Length as a number: decimal digits only, no overflow. A field may
// repeat, or list its value more than once separated by commas, as long as
// every value is the same number.
std::optional<uint64_t> ContentLengthOf(std::string_view block);
// Whether the head has no Content-Length, or one ContentLengthOf reads.
bool ContentLengthIsValid(std::string_view block);
// Whether a WWW-Authenticate field offers the Basic scheme.
bool OffersBasicAuthentication(std::string_view block);

}  // namespace inet
