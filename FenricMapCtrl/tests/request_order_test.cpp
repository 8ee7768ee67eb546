// The order in which the units of a view are asked for.
#include "request_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace fenric_map {
namespace {

constexpr LONG kScale = 781;
constexpr LONG kX = 0x1A800 + 500;
constexpr LONG kY = 0x4400 + 500;

// A 640 x 480 view centred on the centre of unit (kX, kY): a 3 x 3 grid.
UnitGrid CentredGrid(LONG width = 640, LONG height = 480) {
  return *UnitGrid::Of({kX * 900 + 450, kY * 600 + 300, kScale, RECT{0, 0, width, height}});
}

UnitAddress At(int east, int north) { return {kX + east, kY + north, kScale}; }

TEST(RequestOrder, CentreRowAndColumnFirstLargestFirstThenGridOrder) {
  std::vector<UnitAddress> asked;
  auto nothing_cached = [&](const UnitAddress& unit) {
    asked.push_back(unit);
    return false;
  };
  EXPECT_THAT(RequestOrder(CentredGrid(), nothing_cached),
              testing::ElementsAre(At(0, 0),                                  // key 0, the whole unit in view
                                   At(0, -1), At(-1, 0), At(1, 0), At(0, 1),  // key 0, half in view
                                   At(-1, -1), At(1, -1), At(-1, 1), At(1, 1)));
  // Each unit's cache rank was asked once, in grid order.
  EXPECT_THAT(asked, testing::ElementsAre(At(-1, -1), At(0, -1), At(1, -1), At(-1, 0), At(0, 0), At(1, 0), At(-1, 1),
                                          At(0, 1), At(1, 1)));
}

TEST(RequestOrder, UnitsWithAPictureComeLast) {
  const std::set<UnitAddress> cached{At(0, 0), At(-1, 0)};
  auto has_picture = [&](const UnitAddress& unit) { return cached.count(unit) > 0; };
  EXPECT_THAT(RequestOrder(CentredGrid(), has_picture),
              testing::ElementsAre(At(0, -1), At(1, 0), At(0, 1), At(-1, -1), At(1, -1), At(-1, 1), At(1, 1), At(0, 0),
                                   At(-1, 0)));
}

TEST(RequestOrder, TakesTheFirst256UnitsOfTheGrid) {
  const UnitGrid grid = CentredGrid(320 * 30, 240 * 30);  // 31 x 31 units
  std::vector<UnitAddress> in_grid_order;
  auto record = [&](const UnitAddress& unit) {
    in_grid_order.push_back(unit);
    return false;
  };
  const std::vector<UnitAddress> order = RequestOrder(grid, record);
  ASSERT_EQ(order.size(), kMaxQueuedUnits);
  ASSERT_EQ(in_grid_order.size(), kMaxQueuedUnits);
  EXPECT_EQ(std::set<UnitAddress>(order.begin(), order.end()),
            std::set<UnitAddress>(in_grid_order.begin(), in_grid_order.end()));
  EXPECT_EQ(in_grid_order.front(), grid.UnitAt(0, 0));
  EXPECT_EQ(in_grid_order.back(), grid.UnitAt(255 % 31, 255 / 31));
}

}  // namespace
}  // namespace fenric_map
