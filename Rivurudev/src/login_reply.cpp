/*
 * Turns the raw bytes of a login or logout reply into a status and, for a login, a key and
 * lifetime. The reply is cut at its first zero byte, then lines are taken off the front of a
 * shrinking view. A login reply is read past its status only on success; a logout reply stops
 * there.
 */
#include "login_reply.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace rivurudev {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view AsText(std::string_view reply) { return reply.substr(0, reply.find('\0')); }

// The line that starts `rest`, which then starts after its line feed;
// nullopt when no line feed ends it.
std::optional<std::string_view> TakeLine(std::string_view* rest) {
  const size_t end = rest->find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest->substr(0, end);
  rest->remove_prefix(end + 1);
  return line;
}

}  // namespace

int32_t ReadDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Clamping after each digit keeps the value at 2147483648 or less, so the next multiplication
    // fits in 64 bits however many digits follow. "-2147483649" gives -2147483648, and the same
    // digits unsigned give 2147483647.
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

int16_t StoredStatus(int32_t status) {
  constexpr int32_t kLow = std::numeric_limits<int16_t>::min(), kHigh = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(status < kLow ? kLow : status > kHigh ? kHigh : status);
}

LoginReply ReadLoginReply(std::string_view reply) {
  std::string_view rest = AsText(reply);
  LoginReply result;
  const auto status = TakeLine(&rest);
  if (!status) return result;
  result.status = ReadDecimal(*status);
  if (result.status != kStatusSuccess) return result;
  const auto key = TakeLine(&rest);
  if (!key) {
    result.status = kStatusNoReply;
    return result;
  }
  result.key = std::string(*key);
  // The third line needs no line feed: without one, find gives npos and substr takes all that is
  // left. Nothing left reads as 0.
  result.lifetime = ReadDecimal(rest.substr(0, rest.find('\n')));
  return result;
}

int32_t ReadLogoutStatus(std::string_view reply) {
  std::string_view rest = AsText(reply);
  const auto status = TakeLine(&rest);
  return status ? ReadDecimal(*status) : kStatusNoReply;
}

}  // namespace rivurudev
