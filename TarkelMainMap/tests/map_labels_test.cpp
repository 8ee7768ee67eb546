// The label texts: the scale's text only for the scales of the table, and
// the land name cut to 127 bytes of code page 932 between characters.
#include "map_labels.h"

#include <gtest/gtest.h>

#include <string>

namespace tarkel_main_map {
namespace {

TEST(MapLabels, ScaleTexts) {
  const std::pair<LONG, const char16_t*> cases[] = {
      {781, u""},   {1562, u"1/1,562"}, {12500, u"1/12,500"}, {6400000, u"1/6,400,000"},
      {37500, u""}, {0, u""},           {-12500, u""},        {6400001, u""},
  };
  for (const auto& [scale, text] : cases) EXPECT_EQ(ScaleText(scale), text) << scale;
}

TEST(MapLabels, TheLandNameIsCutBetweenCharacters) {
  const std::u16string kana(64, u'あ');  // two bytes each
  const std::pair<std::u16string, size_t> cases[] = {
      {kana, 63},         // 128 bytes: the last character would be split
      {u"a" + kana, 64},  // 1 + 63 x 2 = 127 bytes
      {std::u16string(127, u'a'), 127},
      {std::u16string(128, u'a'), 127},
      {u"千代田区", 4},
      {u"", 0},
  };
  for (const auto& [name, kept] : cases) EXPECT_EQ(LandNameText(name), std::u16string_view(name).substr(0, kept));
}

TEST(MapLabels, PositionTexts) {
  // 139 degrees 45 minutes 30.5 seconds east, 35 degrees 40 minutes 20.3
  // seconds north, in 1/256 arc-seconds.
  EXPECT_EQ(LongitudeText(((139 * 60 + 45) * 60 + 30) * 256 + 128), u"E139.45.30.5");
  EXPECT_EQ(LatitudeText(-(((35 * 60 + 40) * 60 + 20) * 256 + 77)), u"S35.40.20.3");
}

}  // namespace
}  // namespace tarkel_main_map
