// The key code against an independent Python coder written from the code's
// description (Python's cp932 codec for the text), and its limits.
#include <gtest/gtest.h>
#include <zn_testing/oracle.h>

#include <kernel/codepage.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "cache_key_coder.h"
#include "cache_layout.h"

namespace {

using cache::CacheKeyCoder;

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string hex;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

TEST(CacheKeyCoderTest, CodeIsPrefixFreeWithTheGroupSizes) {
  std::map<int, int> per_length;
  std::set<std::string> codes;
  for (int s = 0; s <= CacheKeyCoder::kEndSymbol; ++s) {
    const auto code = CacheKeyCoder::CodeOf(s);
    ++per_length[code.length];
    std::string bits;
    for (int i = code.length - 1; i >= 0; --i) bits += ((code.bits >> i) & 1) ? '1' : '0';
    codes.insert(bits);
  }
  EXPECT_EQ(per_length, (std::map<int, int>{{4, 8}, {6, 16}, {8, 32}, {10, 64}, {12, 128}, {14, 9}}));
  for (auto it = codes.begin(); std::next(it) != codes.end(); ++it)
    EXPECT_NE(std::next(it)->rfind(*it, 0), 0u) << *it << " is a prefix of " << *std::next(it);
  EXPECT_EQ(CacheKeyCoder::kSampleText.size(), 155u);
}

TEST(CacheKeyCoderTest, AgreesWithIndependentCoder) {
  const std::vector<std::u16string> urls = {
      u"http://map.zendra.jp/cgi-bin/GetDisp.cgi?Type=city&MeshCode=533946&ScaleID=3&Xpos=12&Ypos=7",
      u"http://map.zendra.jp/cgi-bin/GetMask.cgi?MeshCode=523971&Scale=5",
      u"http://地図.example.jp/検索?q=東京都～",  // CP932 differs from Shift_JIS on U+FF5E
      u"HTTP://MAP.ZENDRA.JP/~user/\\path?a=b;c",
      u"http://map.zendra.jp/?x=" + std::u16string(600, u'ｱ'),  // half-width kana: one byte each
      u"http://a/é",                                            // no code page 932 character
      u"",
      u"ab",
      u"http://map/" + std::u16string(1400, u'\\'),  // long codes: over 2000 bytes
  };
  std::vector<std::string> lines;
  for (const auto& url : urls) lines.push_back(*kernel::Utf16ToUtf8(url));
  const auto answers = zn_testing::AskOracle(std::string(ZN_PYTHON) + " " + CACHE_READER + " --keys", lines);
  ASSERT_EQ(answers.size(), urls.size());
  for (size_t i = 0; i < urls.size(); ++i) {
    const auto key = CacheKeyCoder::FromUrl(urls[i]);
    if (answers[i] == "refused") {
      EXPECT_FALSE(key) << lines[i];
      continue;
    }
    ASSERT_TRUE(key) << lines[i];
    EXPECT_EQ(Hex(key->bytes) + "\t" + std::to_string(key->partition) + "\t" + std::to_string(key->bucket) + "\t" +
                  std::to_string(key->hash),
              answers[i])
        << lines[i];
  }
}

TEST(CacheKeyCoderTest, KeyLengthLimits) {
  // Texts of one repeated character around the two limits: the key must hold
  // the ninth byte from its end and fit the first block after the entry header.
  for (char c : {'=', 'Q', '\x80'}) {
    const auto code = CacheKeyCoder::CodeOf(static_cast<unsigned char>(c));
    const int end_bits = CacheKeyCoder::CodeOf(CacheKeyCoder::kEndSymbol).length;
    for (int n = 0; n < 2400; ++n) {
      const size_t key_length = (n * code.length + end_bits + 7) / 8;
      const bool fits = key_length >= cache::kMinKeyLength && key_length <= cache::kMaxKeyLength;
      const auto key = CacheKeyCoder::FromBytes(std::string(n, c));
      ASSERT_EQ(key.has_value(), fits) << "character " << int(c) << " times " << n;
      if (key) {
        ASSERT_EQ(key->bytes.size(), key_length);
      }
    }
  }
}

}  // namespace
