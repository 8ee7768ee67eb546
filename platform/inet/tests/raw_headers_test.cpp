/*
 * Feeds literal response heads to the header readers and checks what each one returns. The readers
 * share no state, so the tests can run in any order. Results are optional values, which keeps a
 * missing or malformed field apart from an empty one or a zero.
 */
#include <inet/raw_headers.h>

#include <gtest/gtest.h>

namespace {

using inet::ContentLengthIsValid;
using inet::ContentLengthOf;
using inet::FindHeaderField;
using inet::OffersBasicAuthentication;
using inet::StatusCodeOf;

// The code must be exactly three digits after an HTTP version: "30x" and "2000" give nothing,
// while a line without a reason phrase is accepted.
TEST(RawHeaders, StatusLine) {
  const struct {
    const char* block;
    std::optional<uint32_t> status;
  } kCases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n", 200},
      {"HTTP/1.1 404\r\n", 404},
      {"HTTP/1.0 30x Moved\r\n", std::nullopt},
      {"HTTP/1.0 2000 Big\r\n", std::nullopt},
      {"HTTP/1.0\r\n", std::nullopt},
      {"ICY 200 OK\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(StatusCodeOf(c.block), c.status) << c.block;
}

// The head ends at the first empty line, so the Location after it is not found. Blanks around a
// value are trimmed, a field without a value gives "" and not nullopt, and bare line feeds also
// end lines.
TEST(RawHeaders, FieldsAreFoundByNameInTheHeadOnly) {
  const std::string block =
      "HTTP/1.0 200 OK\r\nlast-modified:  Tue, 01 Dec 2026 10:00:00 GMT \r\nX-Empty:\r\nno colon line\r\n"
      "\r\nLocation: /after-the-head\r\n";
  EXPECT_EQ(FindHeaderField(block, "Last-Modified"), "Tue, 01 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(FindHeaderField(block, "x-empty"), "");
  EXPECT_EQ(FindHeaderField(block, "Location"), std::nullopt);
  EXPECT_EQ(FindHeaderField("HTTP/1.0 200 OK\nA: b\n", "a"), "b");
}

TEST(RawHeaders, ContentLengthIsDecimalWithoutOverflow) {
  const struct {
    const char* value;
    std::optional<uint64_t> length;
  } kCases[] = {
      {"0", 0},
      {" 1234 ", 1234},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ContentLengthOf(std::string("HTTP/1.0 200 OK\r\nContent-Length:") + c.value + "\r\n\r\n"), c.length)
        << c.value;
  }
  EXPECT_EQ(ContentLengthOf("HTTP/1.0 200 OK\r\n\r\n"), std::nullopt);
}

// Repeated fields and comma lists are read as one set of values that must all be equal numbers.
// "12, 12" gives 12, while "12," fails because the part after the comma is empty.
TEST(RawHeaders, ContentLengthsThatDisagreeOrAreNoNumberAreInvalid) {
  const struct {
    const char* fields;
    std::optional<uint64_t> length;
  } kCases[] = {
      {"Content-Length: 12\r\ncontent-length: 12\r\n", 12},
      {"Content-Length: 12, 12\r\n", 12},
      {"Content-Length: 12\r\nContent-Length: 13\r\n", std::nullopt},
      {"Content-Length: 12, 13\r\n", std::nullopt},
      {"Content-Length: 12abc\r\n", std::nullopt},
      {"Content-Length: 12\r\nContent-Length:\r\n", std::nullopt},
      {"Content-Length: 12,\r\n", std::nullopt},
  };
  for (const auto& c : kCases) {
    const std::string block = std::string("HTTP/1.0 200 OK\r\n") + c.fields + "\r\n";
    EXPECT_EQ(ContentLengthOf(block), c.length) << c.fields;
    EXPECT_EQ(ContentLengthIsValid(block), c.length.has_value()) << c.fields;
  }
  // A head without the field is valid although ContentLengthOf gives nullopt for it. Callers need
  // both functions to tell a missing length from a broken one.
  EXPECT_TRUE(ContentLengthIsValid("HTTP/1.0 200 OK\r\nX: 1\r\n\r\nContent-Length: x\r\n")) << "none in the head";
}

// The scheme is matched as a whole word in any letter case, and later WWW-Authenticate fields are
// searched too, so Basic is found behind a Digest challenge but not in "Basicx".
TEST(RawHeaders, BasicChallenge) {
  EXPECT_TRUE(OffersBasicAuthentication("HTTP/1.0 401 No\r\nWWW-Authenticate: Basic realm=\"m\"\r\n\r\n"));
  EXPECT_TRUE(
      OffersBasicAuthentication("HTTP/1.0 401 No\r\nwww-authenticate: Digest x\r\nWWW-Authenticate: basic\r\n"));
  EXPECT_FALSE(OffersBasicAuthentication("HTTP/1.0 401 No\r\nWWW-Authenticate: Digest realm=\"m\"\r\n\r\n"));
  EXPECT_FALSE(OffersBasicAuthentication("HTTP/1.0 401 No\r\nWWW-Authenticate: Basicx\r\n\r\n"));
}

}  // namespace
