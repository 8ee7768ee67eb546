// Numbers in shortcut files are read strictly: white space around, an
// optional sign, ASCII digits, within 32 bits. Nothing is read as a prefix.
#include <map_shortcut/map_shortcut.h>

#include <gtest/gtest.h>

namespace {

TEST(ShortcutNumber, ReadsOnlyWholeDecimalIntegersInRange) {
  struct Case {
    const char16_t* text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {u"0", 0},
      {u"25000", 25000},
      {u"-0", 0},
      {u"+7", 7},
      {u"-128761088", -128761088},
      {u"000123", 123},
      {u" \t\r\n42\n ", 42},
      {u"2147483647", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", std::nullopt},
      {u"-2147483649", std::nullopt},
      {u"4294967296", std::nullopt},  // would wrap to 0 in 32 bits
      {u"99999999999999999999999", std::nullopt},
      {u"", std::nullopt},
      {u"  ", std::nullopt},
      {u"-", std::nullopt},
      {u"+", std::nullopt},
      {u"--1", std::nullopt},
      {u"- 1", std::nullopt},
      {u"1 2", std::nullopt},
      {u"12a", std::nullopt},
      {u"1.5", std::nullopt},
      {u"1e3", std::nullopt},
      {u"0x10", std::nullopt},
      {u"&H10", std::nullopt},
      {u"１２", std::nullopt},      // full-width digits
      {u"\u00a012", std::nullopt},  // no-break space is not XML white space
      {u"12\u3000", std::nullopt},  // nor is the ideographic space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(map_shortcut::ParseNumber(c.text), c.value);
  }
  // An embedded zero character ends nothing: the text is not a number.
  EXPECT_EQ(map_shortcut::ParseNumber(std::u16string_view(u"12\0"
                                                          u"3",
                                                          4)),
            std::nullopt);
}

}  // namespace
