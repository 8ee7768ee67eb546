// The cache object's size rules on their own: megabyte conversions, the free
// disk bands and the nearly-full threshold.
#include "space_watch.h"

#include <gtest/gtest.h>

namespace fenric_cache {
namespace {

constexpr int64_t MB = kMegabyte;

// One conversion rounds down and the other to the nearest, with a half going up: MB / 2 is 0 whole
// megabytes but 1 nearest, and one byte less is 0 for both.
TEST(Megabytes, ConvertAsTheCacheReportsThem) {
  struct Case {
    int64_t bytes;
    LONG whole;
    LONG nearest;
  } cases[] = {
      {0, 0, 0},
      {MB / 2 - 1, 0, 0},
      {MB / 2, 0, 1},
      {MB + MB / 2, 1, 2},                      // 1.5 MB
      {static_cast<int64_t>(1.49 * MB), 1, 1},  // 1.49 MB
      {50 * MB, 50, 50},
      {2048 * MB, 2048, 2048},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeMegabytes(c.bytes), c.whole) << c.bytes;
    EXPECT_EQ(NearestMegabytes(c.bytes), c.nearest) << c.bytes;
  }
}

TEST(Megabytes, ToBytesIn64BitsAndRefusesNegativeCounts) {
  EXPECT_EQ(MegabytesToBytes(10), 10 * MB);
  // 2048 MB is 2147483648 bytes, one more than a signed 32-bit number can hold, so this fails if
  // the product is formed in 32 bits.
  EXPECT_EQ(MegabytesToBytes(2048), int64_t{2147483648});
  EXPECT_EQ(MegabytesToBytes(0x7FFFFFFF), int64_t{0x7FFFFFFF} * MB);
  EXPECT_EQ(MegabytesToBytes(-1), std::nullopt);
}

TEST(SpaceWatch, ChecksOnTheFirstWriteAndThenEveryHundredth) {
  SpaceWatch watch;
  std::vector<int> checked;
  for (int write = 1; write <= 301; ++write)
    if (watch.CountWrite()) checked.push_back(write);
  EXPECT_EQ(checked, (std::vector<int>{1, 101, 201, 301}));

  // A refused write makes the next one check again.
  EXPECT_EQ(watch.CheckFreeSpace(0, 20 * MB), SpaceWatch::FreeSpace::kBelowStock);
  // This is write 302, which would not be due for a check before write 401.
  EXPECT_TRUE(watch.CountWrite());
}

TEST(SpaceWatch, FreeSpaceBandsAroundTheStock) {
  using F = SpaceWatch::FreeSpace;
  const int64_t stock = 20 * MB;
  struct Case {
    int64_t free;
    F band;
  } cases[] = {
      {0, F::kBelowStock},
      {stock - 1, F::kBelowStock},
      {stock, F::kLastChance},
      {stock + MB - 1, F::kLastChance},
      {stock + MB, F::kBeforeOverflow},
      {stock + 10 * MB, F::kBeforeOverflow},  // the band includes its upper end
      {stock + 10 * MB + 1, F::kEnough},
  };
  for (const Case& c : cases) {
    // A new object for each case, because a kBeforeOverflow answer leaves a mark that would turn
    // the next case in that band into kEnough.
    SpaceWatch fresh;
    EXPECT_EQ(fresh.CheckFreeSpace(c.free, stock), c.band) << c.free - stock;
  }
}

TEST(SpaceWatch, BeforeOverflowRepeatsOnlyAfterAnotherMegabyteIsGone) {
  using F = SpaceWatch::FreeSpace;
  const int64_t stock = 20 * MB;
  SpaceWatch watch;
  const int64_t first = stock + 5 * MB;
  // This answer sets the mark at 25 MB free. The next one needs less than 24 MB, so exactly 24 MB
  // is still kEnough and one byte less warns and moves the mark there.
  EXPECT_EQ(watch.CheckFreeSpace(first, stock), F::kBeforeOverflow);
  EXPECT_EQ(watch.CheckFreeSpace(first, stock), F::kEnough);
  EXPECT_EQ(watch.CheckFreeSpace(first - MB, stock), F::kEnough);  // not below the mark yet
  EXPECT_EQ(watch.CheckFreeSpace(first - MB - 1, stock), F::kBeforeOverflow);
  // The last-chance band does not move the mark.
  EXPECT_EQ(watch.CheckFreeSpace(stock, stock), F::kLastChance);
  // The mark is still 24 MB - 1, so the limit is 23 MB - 1 and only a value below it warns. Had
  // the last-chance answer moved the mark to 20 MB, the second check would give kEnough.
  EXPECT_EQ(watch.CheckFreeSpace(first - 2 * MB - 1, stock), F::kEnough);
  EXPECT_EQ(watch.CheckFreeSpace(first - 2 * MB - 2, stock), F::kBeforeOverflow);

  // Reset forgets the mark, so an amount of free space that is well above the old mark warns
  // again.
  watch.Reset();
  EXPECT_EQ(watch.CheckFreeSpace(first, stock), F::kBeforeOverflow);
}

TEST(SpaceWatch, NearlyFullWarnsFromNinetyPercentUntilContinueCachingRaisesTheThreshold) {
  const int64_t cache = 1000000;
  auto at = [&](double percent) { return static_cast<int64_t>(percent * cache / 100.0); };
  SpaceWatch watch;
  EXPECT_FALSE(watch.NearlyFullWarning(at(89.99), cache));
  EXPECT_TRUE(watch.NearlyFullWarning(at(90.0), cache));
  EXPECT_TRUE(watch.NearlyFullWarning(at(90.0), cache));  // every write warns again

  // At 93.6 % the threshold becomes the whole percent above, 94.0. Reaching it exactly stays
  // quiet, unlike the 90 % limit, which warns when it is reached.
  watch.ContinueCaching(at(93.6), cache);
  EXPECT_EQ(watch.threshold(), 94.0);
  EXPECT_FALSE(watch.NearlyFullWarning(at(93.9), cache));
  EXPECT_FALSE(watch.NearlyFullWarning(at(94.0), cache));
  EXPECT_TRUE(watch.NearlyFullWarning(at(94.2), cache));
  // The warning at 94.2 % used up the raised threshold. At 0 the 90 % limit applies again, so the
  // next write warns too.
  EXPECT_EQ(watch.threshold(), 0.0);
  EXPECT_TRUE(watch.NearlyFullWarning(at(94.2), cache));

  // Below 90 % ContinueCaching changes nothing.
  watch.ContinueCaching(at(89.5), cache);
  EXPECT_EQ(watch.threshold(), 0.0);
}

}  // namespace
}  // namespace fenric_cache
