// Pixels of a view to map positions and back.
#include "view_points.h"

#include <gtest/gtest.h>

#include <vector>

namespace fenric_map {
namespace {

constexpr MapPosition kTokyo{139 * 3600 * 256 + 12345, 35 * 3600 * 256 + 6789};
constexpr RECT kView{100, 50, 740, 530};  // 640 x 480

TEST(ViewPoints, CornerAndCentreOfAViewAtTheFinestScale) {
  EXPECT_EQ(MapPointOf(kView, 100, 50, kTokyo, 781), (MapPosition{kTokyo.longitude - 900, kTokyo.latitude + 600}));
  const std::optional<POINT> centre = ViewPointOf(kView, kTokyo, kTokyo, 781);
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->x, 100 + 320);
  EXPECT_EQ(centre->y, 50 + 240);
}

// Pixels 32 across and 2 up from a corner are whole position units at every
// scale, so they come back exactly.
TEST(ViewPoints, PixelsComeBackFromTheirPositionsAtEveryScale) {
  for (LONG scale : {781, 1562, 25000, 6400000}) {
    for (POINT pixel : {POINT{100, 50}, POINT{452, 430}, POINT{740, 530}, POINT{-5020, 9000}}) {
      SCOPED_TRACE(testing::Message() << scale << " at " << pixel.x << ", " << pixel.y);
      const std::optional<MapPosition> position = MapPointOf(kView, pixel.x, pixel.y, kTokyo, scale);
      ASSERT_TRUE(position);
      const std::optional<POINT> back = ViewPointOf(kView, *position, kTokyo, scale);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->x, pixel.x);
      EXPECT_EQ(back->y, pixel.y);
    }
  }
}

// A position 10 degrees east at 1:781 is 3276800 pixels away: the product
// with 320 passes 32 bits on the way.
TEST(ViewPoints, FarPositionsNeedSixtyFourBitProducts) {
  const MapPosition east{kTokyo.longitude + 10 * 3600 * 256, kTokyo.latitude - 10 * 3600 * 256};
  const std::optional<POINT> pixel = ViewPointOf(kView, east, kTokyo, 781);
  ASSERT_TRUE(pixel);
  EXPECT_EQ(pixel->x, 420 + 3276800);
  EXPECT_EQ(pixel->y, 290 + 3686400);
  EXPECT_EQ(MapPointOf(kView, pixel->x, pixel->y, kTokyo, 781), east);
}

TEST(ViewPoints, NothingBelowTheFinestScale) {
  EXPECT_FALSE(MapPointOf(kView, 0, 0, kTokyo, 780));
  EXPECT_FALSE(ViewPointOf(kView, kTokyo, kTokyo, 0));
}

}  // namespace
}  // namespace fenric_map
