// The picture cache's use stamps, its trimming and stale marking.
#include "picture_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace fenric_map {
namespace {

// Each i gives a unit of its own in one row, so a larger i also means a larger x.
UnitAddress Unit(int i) { return {0x1A800 + i, 0x4400, 781}; }

TEST(PictureCache, TheFiftiethPictureLeavesTheThirtyMostRecentlyUsed) {
  PictureCache cache;
  for (int i = 0; i < 49; ++i) cache.Store(Unit(i), nullptr, UnitState::kComplete);
  ASSERT_EQ(cache.size(), 49u);
  ASSERT_TRUE(cache.Use(Unit(0)));  // drawn again: now among the newest
  cache.Store(Unit(49), nullptr, UnitState::kComplete);
  EXPECT_EQ(cache.size(), 30u);
  // Use made unit 0 newer than unit 48. The fiftieth store trims to 30 entries: unit 49, unit 0
  // and the 28 before them in use, 21 to 48.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(cache.Find(Unit(i)) != nullptr, i == 0 || i >= 21) << i;
}

// A view of more than 22 units raises the marks so that a trim keeps every
// unit it shows, with room for 8 more.
TEST(PictureCache, TrimmingNeverDropsBelowTheViewsUnitsPlusEight) {
  struct Case {
    int64_t grid_units;
    int stores;
    size_t left;
  };
  // A trim comes 20 entries above what it leaves. For 42 grid units it leaves 42 + 8 = 50, so 69
  // stores stay whole and the 70th trims; 22 units give 30, the same as no grid.
  const std::vector<Case> cases{{0, 49, 49},  {0, 50, 30},  {22, 50, 30},    {23, 50, 50},   {23, 51, 31},
                                {42, 69, 69}, {42, 70, 50}, {130, 157, 157}, {130, 158, 138}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grid_units << " units, " << c.stores << " stores");
    PictureCache cache;
    cache.SetGridUnits(c.grid_units);
    for (int i = 0; i < c.stores; ++i) cache.Store(Unit(i), nullptr, UnitState::kComplete);
    EXPECT_EQ(cache.size(), c.left);
    // The newest entry must survive the trim that its own store set off.
    EXPECT_TRUE(cache.Find(Unit(c.stores - 1)));
  }
}

TEST(PictureCache, StaleMarkingKeepsTheOrderOfUse) {
  PictureCache cache;
  const std::vector<int> units{5, 3, 9, 1, 7};  // stored in this order, unlike the map's
  for (int i : units) cache.Store(Unit(i), nullptr, UnitState::kComplete);
  ASSERT_TRUE(cache.Use(Unit(5)));
  // Taken before the marking, as the bar that every renewed stamp must pass.
  const uint64_t newest = cache.Find(Unit(5))->stamp;

  cache.MarkAllStale();
  // The order of storing, except that 5 moved to the end when it was used.
  const std::vector<int> by_use{3, 9, 1, 7, 5};
  uint64_t previous = newest;
  for (int i : by_use) {
    const PictureCache::Entry* entry = cache.Find(Unit(i));
    ASSERT_TRUE(entry);
    // Stamps must rise along the order of use. Restamping by key, 1, 3, 5, 7, 9, would fail at
    // unit 1, which follows 9 here.
    EXPECT_GT(entry->stamp, previous) << i;
    EXPECT_EQ(entry->state, UnitState::kPartial);
    previous = entry->stamp;
  }
}

TEST(PictureCache, StampsStartAfterTenThousandAndRenewOnEveryUse) {
  PictureCache cache;
  // A miss returns null and uses up no stamp, as the first store below still gets 10001.
  EXPECT_EQ(cache.Use(Unit(0)), nullptr);
  cache.Store(Unit(0), nullptr, UnitState::kPartial);
  EXPECT_EQ(cache.Find(Unit(0))->stamp, 10001u);
  EXPECT_EQ(cache.Use(Unit(0))->stamp, 10002u);
  // Storing a unit again replaces its state in place and renews its stamp, so the size stays 1.
  cache.Store(Unit(0), nullptr, UnitState::kComplete);
  EXPECT_EQ(cache.Find(Unit(0))->stamp, 10003u);
  EXPECT_EQ(cache.Find(Unit(0))->state, UnitState::kComplete);
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace fenric_map
