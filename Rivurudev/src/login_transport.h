// Sending one login request and reading its reply.
#pragma once

#include "login_target.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace rivurudev {

// The longest reply read; the rest of a longer body is left unread.
inline constexpr size_t kMaxReplySize = 1023;
// How long a request may take, from sending it to the end of its body.
inline constexpr std::chrono::milliseconds kRequestTimeLimit{30'000};

// Tests shorten the time limit; nullopt returns to kRequestTimeLimit.
void OverrideRequestTimeLimit(std::optional<std::chrono::milliseconds> limit);

// Sends a GET for `target` with the agent "AuthCom", the proxies of the
// environment and TLS verified, following redirects on the same host and
// scheme only. Returns the first min(Content-Length, kMaxReplySize) bytes of
// the body (none without a Content-Length; fewer when the body ends early or
// a read fails), or nullopt when there is no usable reply: no response
// within the time limit, a status other than 2xx, or a failed connection,
// certificate or redirect. Requests are sent one at a time per process.
std::optional<std::string> FetchReply(const LoginTarget& target);

}  // namespace rivurudev
