// BSTR lengths, embedded zeros, reallocation and the UTF-8 helpers (checked
// against iconv, an implementation written elsewhere).
#include <automation/bstr.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace {

using automation::Bstr;

TEST(Bstr, LengthPrefixAndTerminator) {
  BSTR b = SysAllocString(u"Tokyo");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(SysStringByteLen(b), 10u);
  uint32_t prefix;
  // The prefix is the four bytes before the text pointer: 5 units of 2 bytes give 10.
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 10u) << "the prefix holds the byte length";
  EXPECT_EQ(b[5], 0);
  SysFreeString(b);

  // A null text gives a null BSTR, which the length functions count as zero and SysFreeString
  // accepts.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);

  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr) << "an empty text is a real allocation";
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(Bstr, EmbeddedZerosCountInTheLength) {
  const char16_t text[] = {u'a', 0, u'b', 0, 0};
  // Four of the five units are passed, so the zeros at positions 1 and 3 count in the length and
  // b[4] is the terminator.
  BSTR b = SysAllocStringLen(text, 4);
  EXPECT_EQ(SysStringLen(b), 4u);
  EXPECT_EQ(automation::BstrView(b), std::u16string_view(text, 4));
  EXPECT_EQ(b[4], 0);
  // SysAllocString stops at the first zero.
  BSTR c = SysAllocString(b);
  EXPECT_EQ(SysStringLen(c), 1u);
  SysFreeString(b);
  SysFreeString(c);

  BSTR zeros = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(automation::BstrView(zeros), std::u16string_view(u"\0\0\0", 3)) << "null source: zero-filled";
  SysFreeString(zeros);
}

TEST(Bstr, ByteLengthMayBeOdd) {
  BSTR b = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(b), 3u);
  // Three bytes hold one whole unit, so the length in units is rounded down.
  EXPECT_EQ(SysStringLen(b), 1u);
  EXPECT_EQ(std::memcmp(b, "abc\0\0", 5), 0) << "two zero bytes follow the data";
  SysFreeString(b);
}

TEST(Bstr, ReallocationAcceptsItsOwnText) {
  BSTR b = SysAllocString(u"Shinjuku-ku");
  // The source lies inside the string being replaced: offset 9 of "Shinjuku-ku" is "ku". The text
  // has to be taken over before the old block goes.
  ASSERT_TRUE(SysReAllocString(&b, b + 9));
  EXPECT_EQ(automation::BstrView(b), u"ku");
  ASSERT_TRUE(SysReAllocStringLen(&b, b, 1));
  EXPECT_EQ(automation::BstrView(b), u"k");
  // A null source leaves an empty string, not a null one.
  ASSERT_TRUE(SysReAllocString(&b, nullptr));
  EXPECT_EQ(SysStringLen(b), 0u);
  SysFreeString(b);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(Bstr, OwnerFreesAndHandsOver) {
  Bstr a(u"東京");
  Bstr b = a;
  // Copying an owner duplicates the text, so each frees its own allocation.
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(b.View(), u"東京");
  // After Detach the raw pointer belongs to the test until Attach gives it to `c`, so it is freed
  // once.
  BSTR raw = b.Detach();
  EXPECT_EQ(b.Get(), nullptr);
  Bstr c = Bstr::Attach(raw);
  EXPECT_EQ(c.ToUtf8(), "東京");
  *c.ReleaseAndGetAddressOf() = SysAllocString(u"x");
  EXPECT_EQ(c.Length(), 1u);
}

std::string IconvUtf16ToUtf8(std::u16string_view text) {
  // Naming the byte order keeps iconv from looking for a byte order mark; the units must then be
  // little-endian in memory.
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  // Four bytes per unit is more than enough: a single unit needs at most three, and a surrogate
  // pair four for its two units.
  std::string out(text.size() * 4, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t in_left = text.size() * 2, out_left = out.size();
  char* o = out.data();
  iconv(cd, &in, &in_left, &o, &out_left);
  iconv_close(cd);
  // iconv lowers `out_left` by what it wrote, so the remainder is the unused tail.
  out.resize(out.size() - out_left);
  return out;
}

TEST(Bstr, Utf8TextAgreesWithIconv) {
  // The samples cover UTF-8 sequences of one to four bytes, including both ends of the three-byte
  // range (U+0800 and U+FFFF) and surrogate pairs.
  const std::u16string samples[] = {u"", u"abc", u"地図 ﾀｲﾌﾟ ﾗｲﾌﾞﾗﾘ", u"\u00e9\u0800\uffff", u"\U0001F5FE\U00020B9F"};
  for (const auto& s : samples) {
    EXPECT_EQ(kernel::Utf16ToUtf8Lossy(s), IconvUtf16ToUtf8(s));
    EXPECT_EQ(kernel::Utf8ToUtf16Lossy(kernel::Utf16ToUtf8Lossy(s)), s);
  }
}

}  // namespace
