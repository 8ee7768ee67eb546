#include <gtest/gtest.h>

#include <location/fit_scale.h>

namespace location {
namespace {

TEST(FitRealScaleToMaskTest, MovesToTheNearestAvailableScaleInTheUsersDirection) {
  struct Case {
    DWORD mask;
    LONG wanted, current, fitted;
  };
  const Case cases[] = {
      // Only 1:12,500 exists: zooming in below it comes back up to it, zooming
      // out past it finds nothing larger and takes the largest scale.
      {0x0010, 3125, 6250, 12500},
      {0x0010, 25000, 12500, 6400000},
      {0x0010, 12500, 12500, 12500},
      // 0 asks about the current scale.
      {0x0010, 0, 6250, 12500},
      {kAllScales, 0, 50000, 50000},
      // Zooming in takes the next available scale below.
      {0x0001 | 0x0100, 100000, 200000, 781},
      {0x0001 | 0x0100, 400000, 200000, 6400000},
      // Staying counts as zooming out.
      {0x0004 | 0x0040, 25000, 25000, 50000},
      // No scale at all, and bits above 13 that name no scale.
      {0, 781, 1562, 6400000},
      {0xC000, 25000, 12500, 6400000},
      // A scale not in the table searches upwards from the finest.
      {0x0010, 1563, 6250, 12500},
      {0x0010, 1000000, 6250, 12500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitRealScaleToMask(c.mask, c.wanted, c.current), c.fitted)
        << std::hex << "mask 0x" << c.mask << std::dec << ", wanted " << c.wanted << ", current " << c.current;
  }
}

}  // namespace
}  // namespace location
