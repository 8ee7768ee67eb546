// Replies of the login service as bytes: every line rule, the number reading
// and the 16-bit status, in tables.
#include "login_reply.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace std::string_literals;
using rivurudev::LoginReply;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(LoginReply, LinesOfLoginAndReloginReplies) {
  struct Case {
    std::string reply;
    int32_t status;
    std::string key;
    int32_t lifetime;
  };
  const Case cases[] = {
      {"1\nKEY\n3600\n", 1, "KEY", 3600},
      {"1\nKEY\n3600", 1, "KEY", 3600},        // the lifetime may end with the reply
      {"1\nKEY\n", 1, "KEY", 0},               // no lifetime line
      {"1\n\n3600\n", 1, "", 3600},            // an empty key is taken as sent
      {"1\r\nKEY\r\n60\r\n", 1, "KEY\r", 60},  // only LF ends a line
      {" \t+1\nK\n 42s\n9\n", 1, "K", 42},
      {"1\nK\n-99999999999\n", 1, "K", kMin},
      {"1\nKEY", -21, "", 0},             // the key line needs its line feed
      {"1\nK\0EY\n3600\n"s, -21, "", 0},  // the reply ends at a zero byte
      {"", -21, "", 0},
      {"1", -21, "", 0},
      {"\n", 0, "", 0},
      {"-8\n", -8, "", 0},
      {"-12\nKEY\n3600\n", -12, "", 0},  // a failure reads no further
      {"abc\nKEY\n", 0, "", 0},
      {"65537\nKEY\n3600\n", 65537, "", 0},  // compared whole: not a success
      {"99999999999\n", kMax, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reply));
    const LoginReply reply = rivurudev::ReadLoginReply(c.reply);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.key, c.key);
    EXPECT_EQ(reply.lifetime, c.lifetime);
  }
}

TEST(LoginReply, LogoutReadsTheFirstLineOnly) {
  const std::pair<std::string, int32_t> cases[] = {
      {"1\n", 1},
      {"0\n", 0},
      {"-12\nKEY\n", -12},
      {"1", -21},
      {"", -21},
      {"\0"
       "1\n"s,
       -21},
      {"x\n", 0},
  };
  for (const auto& [reply, status] : cases) {
    EXPECT_EQ(rivurudev::ReadLogoutStatus(reply), status) << testing::PrintToString(reply);
  }
}

TEST(LoginReply, StatusesBeyond16BitsSaturate) {
  const std::pair<int32_t, int16_t> cases[] = {
      {1, 1}, {-21, -21}, {32767, 32767}, {32768, 32767}, {65537, 32767}, {-32768, -32768}, {-70000, -32768},
  };
  for (const auto& [status, stored] : cases) EXPECT_EQ(rivurudev::StoredStatus(status), stored) << status;
}

}  // namespace
