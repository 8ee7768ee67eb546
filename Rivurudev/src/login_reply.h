// Reading the login service's replies: text in code page 932, lines ended by
// a line feed alone (a carriage return before it stays part of the line).
// Every function takes any bytes and never reads outside them; the reply ends
// at its first zero byte, as the text it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rivurudev {

// Statuses of the last operation: 1 from the service means success; the
// client's own are these negative ones.
inline constexpr int32_t kStatusSuccess = 1;
inline constexpr int32_t kStatusNoReply = -21;     // nothing usable came back
inline constexpr int32_t kStatusWrongState = -22;  // not allowed logged in (or out); nothing sent
inline constexpr int32_t kStatusWrongKey = -23;    // not the current temporary key; nothing sent

// A decimal read as the C library reads one: white space first, an optional
// sign, then digits up to the first other byte; no digits read as 0. Values
// beyond 32 bits saturate.
int32_t ReadDecimal(std::string_view text);

// A status as the 16-bit property holds it. Values outside that range
// saturate rather than wrap, so that no failure is stored as 1.
int16_t StoredStatus(int32_t status);

struct LoginReply {
  int32_t status = kStatusNoReply;  // the whole value of line 1, or -21
  std::string key;                  // line 2 as received, on success only
  int32_t lifetime = 0;             // line 3 in seconds, on success only
};

// A login or relogin reply: -21 when the reply is empty, has no line feed, or
// is a success whose second line has none.
LoginReply ReadLoginReply(std::string_view reply);

// The status of a logout reply: -21 when it is empty or has no line feed.
int32_t ReadLogoutStatus(std::string_view reply);

}  // namespace rivurudev
