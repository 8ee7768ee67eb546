// Request targets: the encoder and code page 932 checked against Python's
// urllib and cp932 codec, the settings that may go into a URL, and the
// length limit.
#include "login_target.h"

#include <zn_testing/oracle.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using rivurudev::BuildLoginTarget;

// Runs urllib's quote on a Python expression and returns what it prints. The expression sits
// inside a single-quoted shell argument, so it may hold double quotes but no single quote. The
// empty `safe` makes Python escape "/" as well, and sys.stdout.write adds no line feed that would
// spoil the comparison.
std::string PythonQuote(const std::string& expression) {
  return zn_testing::RunCommand(std::string(ZN_PYTHON) +
                                " -c 'import sys, urllib.parse; sys.stdout.write(urllib.parse.quote(" + expression +
                                ", safe=\"\"))'");
}

TEST(LoginTarget, PercentEncodingAgreesWithPython) {
  std::string every_byte;
  // The loop variable is an int because an 8-bit counter would wrap from 255 to 0 and not end. The
  // zero byte is part of the string too.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  EXPECT_EQ(rivurudev::PercentEncode(every_byte), PythonQuote("bytes(range(256))"));
  // A fixed expectation beside the Python one: a space becomes %20, not the "+" of form encoding.
  EXPECT_EQ(rivurudev::PercentEncode("a&b=c d"), "a%26b%3Dc%20d");
}

TEST(LoginTarget, ValuesGoOutInCodePage932) {
  // Characters where code page 932 differs from plain Shift_JIS, and one
  // from its NEC row 13.
  const std::u16string password = u"ﾊﾟｽ～∥①&=";
  const auto target = BuildLoginTarget(true, u"login.example.jp:8443", u"/cgi-bin", "login.cgi",
                                       {{"access_key", u"K 1"}, {"pwd", password}});
  ASSERT_TRUE(target);
  EXPECT_EQ(target->scheme, inet::Scheme::Https);
  EXPECT_EQ(target->host, "login.example.jp");
  EXPECT_EQ(target->port, 8443);
  EXPECT_EQ(target->object, "/cgi-bin/login.cgi?access_key=K%201&pwd=" +
                                PythonQuote("\"\\uff8a\\uff9f\\uff7d\\uff5e\\u2225\\u2460&=\".encode(\"cp932\")"));
  // A character code page 932 cannot hold is refused, not replaced.
  EXPECT_FALSE(BuildLoginTarget(true, u"h", u"", "login.cgi", {{"pwd", u"caf\u00e9"}}));
  // This character is a surrogate pair in UTF-16, so the refusal must also hold for a character of
  // two code units.
  EXPECT_FALSE(BuildLoginTarget(true, u"h", u"", "login.cgi", {{"pwd", u"\U0001F600"}}));

  const auto plain = BuildLoginTarget(false, u"h", u"", "relogin.cgi", {{"tmpkey", u""}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->scheme, inet::Scheme::Http);
  // Port 0 stands for a server name that gives no port.
  EXPECT_EQ(plain->port, 0);
  EXPECT_EQ(plain->object, "/relogin.cgi?tmpkey=");
}

TEST(LoginTarget, ServerNamesAndPathsThatCannotChangeTheUrl) {
  // 256 characters, one more than a host may have; substr(1) below gives the longest accepted one,
  // 255.
  const std::u16string long_host(256, u'a');
  const std::pair<std::u16string, bool> server_names[] = {
      {u"localhost", true},
      {u"login.example.jp:8443", true},
      {u"127.0.0.1:1", true},
      {u"h:65535", true},
      {long_host.substr(1), true},
      {long_host, false},
      {u"", false},
      {u"h:0", false},
      {u"h:65536", false},
      {u"h:", false},
      {u":80", false},
      {u"h:8x", false},
      {u"h:443:1", false},
      {u"a/b", false},
      {u"user@h", false},
      {u"a b", false},
      {u"a?b", false},
      {u"a#b", false},
      {u"h\r", false},
      {u"ログイン.jp", false},
      {u"[::1]", false},
  };
  for (const auto& [name, valid] : server_names) {
    EXPECT_EQ(rivurudev::IsValidServerName(name), valid) << testing::PrintToString(name);
  }
  const std::pair<std::u16string, bool> paths[] = {
      {u"", true},       {u"/cgi-bin", true}, {u"/a/b-c_d.e~f/", true}, {u"cgi-bin", false},
      {u"/a b", false},  {u"/a?b", false},    {u"/a#b", false},         {u"/a%20", false},
      {u"/a\\b", false}, {u"/a\nb", false},   {u"/パス", false},
  };
  for (const auto& [path, valid] : paths) {
    EXPECT_EQ(rivurudev::IsValidCgiPath(path), valid) << testing::PrintToString(path);
    // The builder must refuse the same paths by itself, without relying on the property setter to
    // have checked them.
    EXPECT_EQ(BuildLoginTarget(true, u"h", path, "logout.cgi", {{"tmpkey", u"T"}}).has_value(), valid);
  }
  EXPECT_FALSE(BuildLoginTarget(true, u"a/b", u"", "logout.cgi", {{"tmpkey", u"T"}}));
}

TEST(LoginTarget, AUrlLongerThanTheLimitIsRefusedNotCut) {
  // "https://h/login.cgi?pwd=" and then the value.
  const size_t room = rivurudev::kMaxUrlLength - std::string("https://h/login.cgi?pwd=").size();
  // "x" is not escaped, so the value fills the URL to exactly kMaxUrlLength.
  const auto longest = BuildLoginTarget(true, u"h", u"", "login.cgi", {{"pwd", std::u16string(room, u'x')}});
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->object.size(), rivurudev::kMaxUrlLength - std::string("https://h").size());
  EXPECT_FALSE(BuildLoginTarget(true, u"h", u"", "login.cgi", {{"pwd", std::u16string(room + 1, u'x')}}));
  // Encoding counts: one "&" takes three characters.
  EXPECT_FALSE(BuildLoginTarget(true, u"h", u"", "login.cgi", {{"pwd", std::u16string(room - 1, u'x') + u"&"}}));
}

}  // namespace
