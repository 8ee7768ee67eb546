// Replies from the login service are outside input: the readers must stay
// inside the bytes they are given.
#include "login_reply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const rivurudev::LoginReply login = rivurudev::ReadLoginReply(reply);
  rivurudev::StoredStatus(login.status);
  rivurudev::ReadLogoutStatus(reply);
  return 0;
}
