#include <gtest/gtest.h>

#include <location/position_cache.h>

namespace location {
namespace {

// A fiftieth entry trims the cache to the 30 most recently used; a lookup
// counts as a use, and a replaced answer as a new one.
TEST(PositionCacheTest, TheFiftiethEntryKeepsTheThirtyMostRecentlyUsed) {
  PositionCache<int> cache;
  for (LONG i = 0; i < 49; ++i) cache.Store({i, -i}, static_cast<int>(i));
  ASSERT_EQ(cache.size(), 49u);
  ASSERT_NE(cache.Use({0, 0}), nullptr);  // the oldest, used again
  cache.Store({1, -1}, 100);              // the second oldest, replaced
  EXPECT_EQ(cache.size(), 49u);

  cache.Store({49, -49}, 49);
  EXPECT_EQ(cache.size(), 30u);
  // Kept: 0, 1 and the newest 28 stored (22..49); 2..21 are gone.
  EXPECT_NE(cache.Use({0, 0}), nullptr);
  ASSERT_NE(cache.Use({1, -1}), nullptr);
  EXPECT_EQ(*cache.Use({1, -1}), 100);
  for (LONG i = 2; i <= 21; ++i) EXPECT_EQ(cache.Use({i, -i}), nullptr) << i;
  for (LONG i = 22; i <= 49; ++i) EXPECT_NE(cache.Use({i, -i}), nullptr) << i;
  // Only exactly the stored position answers.
  EXPECT_EQ(cache.Use({49, 49}), nullptr);
}

}  // namespace
}  // namespace location
