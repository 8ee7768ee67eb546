// The header and footer specifiers: values, first occurrences, and bounds.
#include "specifiers.h"

#include <gtest/gtest.h>

namespace tarkel_print {
namespace {

// The sample values for the header and footer texts below. The date ends in a space of its own, so
// "%d%t" prints with a gap although the text has none.
SpecifierValues Values() {
  SpecifierValues v;
  v.centre = u"E139.45.30.5 N35.40.52.3";
  v.scale = u"1/6250";
  v.land = u"東京都%d区";  // a value holding a specifier is printed as it is
  v.date = u"2026/12/18 ";
  v.time = u"4:05:09";
  return v;
}

// A repeated specifier, an unknown letter and a lone percent sign stay as typed: "%s と %s" gives
// "1/6250 と %s".
TEST(SpecifiersTest, EachSpecifiersFirstOccurrenceTakesItsValue) {
  const struct {
    std::u16string_view text;
    std::u16string_view printed;
  } cases[] = {
      {u"%d%t", u"2026/12/18 4:05:09"},
      {u"%s と %s", u"1/6250 と %s"},
      {u"中心 %c", u"中心 E139.45.30.5 N35.40.52.3"},
      {u"%l / %d", u"東京都%d区 / 2026/12/18 "},
      {u"100%", u"100%"},
      {u"%x%", u"%x%"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandSpecifiers(c.text, Values()), c.printed) << std::u16string(c.text).size();
}

TEST(SpecifiersTest, ScaleLabelsFollowTheTable) {
  EXPECT_EQ(ScaleLabel(781), u"1/781");
  EXPECT_EQ(ScaleLabel(6250), u"1/6250");
  EXPECT_EQ(ScaleLabel(6400000), u"1/6400000");
  // The lookup is exact, with no rounding to a near entry: 780 and 6251 are each one away from a
  // known scale.
  for (LONG other : {0, 780, 6251, -6250, 12800000}) EXPECT_EQ(ScaleLabel(other), u"？") << other;
}

TEST(SpecifiersTest, LongResultsAreCutWithoutSplittingACharacter) {
  SpecifierValues v = Values();
  // The size check below holds only while kMaxPrintText is at most 300.
  v.land = std::u16string(300, u'地');
  EXPECT_EQ(ExpandSpecifiers(u"%l", v).size(), kMaxPrintText);
  // A pair that would straddle the limit is left out whole.
  const std::u16string pairs = std::u16string(kMaxPrintText - 1, u'a') + u"\U0002000B";
  // The last character takes two UTF-16 units, so the input is one unit over the limit and the
  // result one under it.
  EXPECT_EQ(CutText(pairs, kMaxPrintText), std::u16string(kMaxPrintText - 1, u'a'));
}

TEST(SpecifiersTest, WithoutAMapOnlyDateAndTimeAreKnown) {
  std::tm now{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
  now.tm_year = 126;
  now.tm_mon = 11;
  now.tm_mday = 8;
  now.tm_hour = 4;
  now.tm_min = 5;
  now.tm_sec = 9;
  const SpecifierValues v = ComputeSpecifierValues(nullptr, true, now);
  EXPECT_EQ(v.date, u"2026/12/08 ");
  EXPECT_EQ(v.time, u"4:05:09");
  EXPECT_EQ(v.scale, u"？");
  EXPECT_TRUE(v.centre.empty());
  EXPECT_TRUE(v.land.empty());
}

}  // namespace
}  // namespace tarkel_print
