/*
 * Checks that a frame survives encoding and decoding, and that damaged bytes are refused rather
 * than misread. One sample frame feeds both frame tests: the first reads its payload back in the
 * order it was written, the second spoils a fresh copy for each case. The last test uses the
 * payload reader alone, on counts that promise more than follows.
 */
#include <rpc/wire.h>

#include <gtest/gtest.h>

namespace rpc {
namespace {

constexpr IID kSomeIid = {0x755667D2, 0x7716, 0x4733, {0x95, 0x21, 0x86, 0x2A, 0x08, 0xEB, 0x2D, 0x80}};

Frame SampleFrame() {
  Frame f;
  f.kind = FrameKind::kReply;
  f.flags = 3;
  f.method = 17;
  f.call = 0x0102030405060708ull;
  f.chain = 42;
  f.object = 7;
  f.iid = kSomeIid;
  f.result = static_cast<int32_t>(0x80004005);
  Writer w(f.payload);
  w.I32(-5);
  w.Text(u"日本", 2);
  w.NullText();
  // A null pointer with length 0 is still an empty text; only NullText writes a null one.
  w.Text(nullptr, 0);
  w.Bytes(std::vector<uint8_t>{1, 2, 3});
  w.F64(45000.5);
  return f;
}

TEST(WireTest, FrameRoundTripsWithEveryHeaderFieldAndPayloadValue) {
  Frame f = SampleFrame();
  auto bytes = EncodeFrame(f);
  auto back = DecodeFrame(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, FrameKind::kReply);
  EXPECT_EQ(back->flags, 3);
  EXPECT_EQ(back->method, 17u);
  EXPECT_EQ(back->call, f.call);
  EXPECT_EQ(back->chain, 42u);
  EXPECT_EQ(back->object, 7u);
  EXPECT_EQ(back->iid, kSomeIid);
  EXPECT_EQ(back->result, f.result);

  Reader r(back->payload);
  int32_t i = 0;
  std::optional<std::u16string> text, null_text, empty_text;
  std::vector<uint8_t> bytes_back;
  double d = 0;
  EXPECT_TRUE(r.I32(&i) && r.Text(&text) && r.Text(&null_text) && r.Text(&empty_text) && r.Bytes(&bytes_back) &&
              r.F64(&d));
  // Catches a reader that takes fewer bytes than the writer put in.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(i, -5);
  EXPECT_EQ(text, u"日本");
  EXPECT_FALSE(null_text.has_value());
  EXPECT_EQ(empty_text, u"");  // empty and null stay distinct
  EXPECT_EQ(bytes_back, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(d, 45000.5);
}

TEST(WireTest, MalformedFramesAreRefused) {
  const auto good = EncodeFrame(SampleFrame());
  struct Case {
    const char* name;
    size_t offset;  // byte to overwrite, or SIZE_MAX to truncate by one
    uint8_t value;
  };
  // The length starts at byte 4, low byte first, so 0x7f in byte 7 makes it at least 0x7f000000.
  const Case cases[] = {
      {"bad magic", 0, 'X'},
      {"length one too large", 4, static_cast<uint8_t>(good[4] + 1)},
      {"length below the header", 4, 3},
      {"length beyond the limit", 7, 0x7f},
      {"kind zero", 8, 0},
      {"unknown kind", 8, 9},
      {"kind past the last", 8, static_cast<uint8_t>(FrameKind::kAddRef) + 1},
      {"reserved bytes set", 10, 1},
      {"truncated", SIZE_MAX, 0},
  };
  for (const Case& c : cases) {
    // A fresh copy, so each case has just one fault.
    auto bytes = good;
    if (c.offset == SIZE_MAX)
      bytes.pop_back();
    else
      bytes[c.offset] = c.value;
    EXPECT_FALSE(DecodeFrame(bytes)) << c.name;
  }
  // Five bytes end inside the header, before the kind at byte 8.
  EXPECT_FALSE(DecodeFrame(std::span<const uint8_t>(good.data(), 5)));
}

TEST(WireTest, ReadsPastThePayloadFailAndStayFailed) {
  std::vector<uint8_t> payload;
  Writer w(payload);
  w.U32(1000);  // a text claiming 1000 characters with none present
  Reader texts(payload);
  std::optional<std::u16string> text;
  EXPECT_FALSE(texts.Text(&text));
  Reader blobs(payload);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(blobs.Bytes(&bytes));
  uint8_t b = 0;
  EXPECT_FALSE(blobs.U8(&b));  // a failed reader never recovers
  EXPECT_FALSE(blobs.ok());

  // An odd byte count cannot hold a text of one more character.
  std::vector<uint8_t> odd;
  Writer(odd).U32(2);
  // Two characters need 4 bytes and only 3 follow the count.
  odd.insert(odd.end(), {'a', 0, 'b'});
  Reader r(odd);
  EXPECT_FALSE(r.Text(&text));
}

}  // namespace
}  // namespace rpc
