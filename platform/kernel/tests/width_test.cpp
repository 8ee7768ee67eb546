#include <kernel/codepage.h>
#include <kernel/width.h>

#include "command_output.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

std::u16string U16(std::string_view utf8) { return kernel::Utf8ToUtf16(utf8).value(); }
std::string U8(std::u16string_view text) { return kernel::Utf16ToUtf8(text).value(); }

TEST(HalfWidth, MapsTheJapaneseFullWidthForms) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ＡＢＣ１２３", "ABC123"},
      {"！＂＃＼～", "!\"#\\~"},
      {"　pass　word　", " pass word "},
      {"ガパヴ", "ｶﾞﾊﾟｳﾞ"},
      {"ヷヺ", "ﾜﾞｦﾞ"},
      {"カタカナ", "ｶﾀｶﾅ"},
      {"ッァョヲン", "ｯｧｮｦﾝ"},
      {"、。「」・ー゛゜", "､｡｢｣･ｰﾞﾟ"},
      {"￥100", "¥100"},
      {"ひらがな漢字", "ひらがな漢字"},
      {"ヵヶヮヰヱヸヹ", "ヵヶヮヰヱヸヹ"},
      {"ｶﾞabc", "ｶﾞabc"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(kernel::ToHalfWidth(U16(c.in))), c.out) << c.in;
}

TEST(HalfWidth, LcMapStringSizesCopiesAndRefuses) {
  constexpr LCID kJapanese = 0x0411;
  constexpr DWORD kBothWidths = LCMAP_HALFWIDTH | LCMAP_FULLWIDTH;
  const std::u16string text = u"ガＡ";
  EXPECT_EQ(LCMapString(kJapanese, LCMAP_HALFWIDTH, text.c_str(), -1, nullptr, 0), 4);  // ｶ ﾞ A NUL
  char16_t out[4];
  ASSERT_EQ(LCMapString(kJapanese, LCMAP_HALFWIDTH, text.c_str(), -1, out, 4), 4);
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"ｶﾞA\0", 4));
  EXPECT_EQ(LCMapString(kJapanese, LCMAP_HALFWIDTH, text.c_str(), 2, out, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(LCMapString(kJapanese, kBothWidths, text.c_str(), 2, out, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(LCMapString(kJapanese, 0x1, text.c_str(), 2, out, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(LCMapString(kJapanese, LCMAP_HALFWIDTH, nullptr, 2, out, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Every character of the CJK symbols, kana and half-width/full-width blocks,
// one a line, through ICU's transliterator. The differences we keep:
// - ゛ ゜ (U+309B, U+309C) become ﾞ ﾟ, as the Japanese locale maps them; ICU
//   keeps them because Unicode gives them no narrow form;
// - ￠ ￡ ￢ ￣ ￤ ￦ stay: their half-width forms have no single-byte code in
//   code page 932, so the Japanese locale leaves them; ICU maps them to ¢ £
//   ¬ ¯ ¦ ₩ (only ￥ → ¥ is kept, which code page 932 writes as 0x5C).
TEST(HalfWidth, AgreesWithIcuOverTheKanaAndWidthBlocks) {
  std::vector<char16_t> chars;
  for (char16_t c = 0x3000; c <= 0x30FF; ++c) chars.push_back(c);
  for (char16_t c = 0xFF00; c <= 0xFFEF; ++c) chars.push_back(c);
  const std::string input = testing::TempDir() + "halfwidth-" + std::to_string(getpid());
  {
    std::ofstream out(input, std::ios::binary);
    for (char16_t c : chars) out << U8(std::u16string(1, c)) << '\n';
  }
  std::istringstream icu(CommandOutput("uconv -f utf-8 -t utf-8 -x Fullwidth-Halfwidth < '" + input + "'"));
  std::filesystem::remove(input);

  const std::map<char16_t, std::string> kept = {
      {u'゛', "ﾞ"},  {u'゜', "ﾟ"},  {u'￠', "￠"}, {u'￡', "￡"},
      {u'￢', "￢"}, {u'￣', "￣"}, {u'￤', "￤"}, {u'￦', "￦"},
  };
  size_t compared = 0;
  for (char16_t c : chars) {
    std::string expected;
    ASSERT_TRUE(std::getline(icu, expected));
    const std::string ours = U8(kernel::ToHalfWidth(std::u16string(1, c)));
    if (auto k = kept.find(c); k != kept.end()) {
      EXPECT_EQ(ours, k->second) << std::hex << int(c);
      EXPECT_NE(ours, expected) << "no longer a difference: " << std::hex << int(c);
      continue;
    }
    EXPECT_EQ(ours, expected) << "U+" << std::hex << int(c);
    ++compared;
  }
  EXPECT_GT(compared, 400u);
}

TEST(FullWidth, MapsBackAndComposesVoicedLetters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ABC123", "ＡＢＣ１２３"},
      {"!\"#\\~", "！＂＃＼～"},
      {" pass word ", "　ｐａｓｓ　ｗｏｒｄ　"},
      {"ｶﾞﾊﾟｳﾞﾜﾞｦﾞ", "ガパヴヷヺ"},
      {"ﾅﾞﾞｶﾟ", "ナ゛゛カ゜"},  // no voiced ナ, no semi-voiced カ
      {"ﾞx", "゛ｘ"},
      {"､｡｢｣･ｰ", "、。「」・ー"},
      {"¥100", "￥１００"},
      {"ひらがな漢字ガ", "ひらがな漢字ガ"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(kernel::ToFullWidth(U16(c.in))), c.out) << c.in;
}

// ASCII and the half-width block one a line through ICU's transliterator;
// ¢ £ ¬ ¯ ¦ ₩ have no half-width single-byte code in code page 932, so the
// Japanese locale never makes them and they are not compared.
TEST(FullWidth, AgreesWithIcuOverAsciiAndTheHalfWidthBlock) {
  std::vector<char16_t> chars;
  for (char16_t c = 0x20; c <= 0x7E; ++c) chars.push_back(c);
  for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) chars.push_back(c);
  const std::string input = testing::TempDir() + "fullwidth-" + std::to_string(getpid());
  {
    std::ofstream out(input, std::ios::binary);
    for (char16_t c : chars) out << U8(std::u16string(1, c)) << '\n';
  }
  std::istringstream icu(CommandOutput("uconv -f utf-8 -t utf-8 -x Halfwidth-Fullwidth < '" + input + "'"));
  std::filesystem::remove(input);
  // ﾞ ﾟ on their own: ICU gives the combining marks, the locale the spacing ones.
  const std::map<char16_t, std::string> kept = {{u'ﾞ', "゛"}, {u'ﾟ', "゜"}};
  for (char16_t c : chars) {
    std::string expected;
    ASSERT_TRUE(std::getline(icu, expected));
    const std::string ours = U8(kernel::ToFullWidth(std::u16string(1, c)));
    if (auto k = kept.find(c); k != kept.end()) {
      EXPECT_EQ(ours, k->second);
      continue;
    }
    EXPECT_EQ(ours, expected) << "U+" << std::hex << int(c);
  }
}

TEST(Katakana, MapsHiraganaAndCombinesWithWidth) {
  EXPECT_EQ(U8(kernel::ToKatakana(U16("ひらがなぁゖゝゞカナ漢字abc"))), "ヒラガナァヶヽヾカナ漢字abc");
  const std::u16string text = u"がっこう";
  char16_t out[16];
  const int n = LCMapString(0x0411, LCMAP_HALFWIDTH | LCMAP_KATAKANA, text.c_str(), 4, out, 16);
  EXPECT_EQ(std::u16string(out, n), u"ｶﾞｯｺｳ");
  const std::u16string half = u"ｶﾞｯｺｳ";
  const int m = LCMapString(0x0411, LCMAP_FULLWIDTH, half.c_str(), static_cast<int>(half.size()), out, 16);
  EXPECT_EQ(std::u16string(out, m), u"ガッコウ");
}

// Code page 932 bytes in and out, as the search client sends them.
TEST(Katakana, MapsCodePage932Text) {
  const struct {
    std::string in;
    DWORD flags;
    std::string out;
  } cases[] = {
      {"\xB6\xDE", LCMAP_FULLWIDTH, "\x83\x4B"},                           // ｶﾞ → ガ
      {"\x82\x60\x82\x61", LCMAP_HALFWIDTH, "AB"},                         // ＡＢ
      {"\\~\"'", LCMAP_FULLWIDTH, "\x81\x5F\x81\x60\xFA\x57\xFA\x56"},     // ＼ ～ ＂ ＇
      {"\x82\xA9\x82\xC8", LCMAP_HALFWIDTH | LCMAP_KATAKANA, "\xB6\xC5"},  // かな → ｶﾅ
      {"\x88\x9F", LCMAP_HALFWIDTH, "\x88\x9F"},                           // 亜 stays
  };
  for (const auto& c : cases) EXPECT_EQ(kernel::MapCp932(c.in, c.flags), c.out);
  EXPECT_EQ(kernel::MapCp932("a", LCMAP_HALFWIDTH | LCMAP_FULLWIDTH), "");
}

}  // namespace
