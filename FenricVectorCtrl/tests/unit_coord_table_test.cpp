/*
 * Checks the table that turns unit-local coordinates into pixels: the rounding, the accepted
 * magnifications and the range of values it holds.
 */
#include <gtest/gtest.h>

#include "unit_coord_table.h"

namespace fenric_vector {

struct CoordCase {
  int32_t width, height, m, v, x, y;
};

TEST(UnitCoordTable, MapsWithTruncationTowardZero) {
  const CoordCase cases[] = {
      {320, 240, 1, 0, 0, 240},
      {320, 240, 1, 255, 320, 0},
      {320, 240, 1, -1, -1, 240},
      {320, 240, 1, 1, 1, 239},  // 320/255 and 240*254/255 truncated
      {320, 240, 1, -512, -642, 721},
      {320, 240, 1, 767, 962, -481},
      {320, 240, 32, 767, 30800, -15420},
      {320, 240, 32, -512, -20560, 23100},
      {960, 720, 1, 128, 481, 358},
      {960, 720, 32, 255, 30720, 0},
      {960, 720, 32, -512, -61680, 69300},
  };
  for (const CoordCase& c : cases) {
    UnitCoordTable table(c.width, c.height);
    ASSERT_TRUE(table.SelectMagnification(c.m));
    EXPECT_EQ(table.X(c.v), c.x) << c.width << " m=" << c.m << " v=" << c.v;
    EXPECT_EQ(table.Y(c.v), c.y) << c.width << " m=" << c.m << " v=" << c.v;
  }
}

TEST(UnitCoordTable, OnlyPowersOfTwoUpTo32AreMagnifications) {
  UnitCoordTable table(320, 240);
  EXPECT_EQ(table.magnification(), 1);
  // A refused value must leave the earlier selection in place. 1 << 30 is a power of two but lies
  // above 32.
  for (int32_t m : {0, -2, 3, 6, 64, 1 << 30}) EXPECT_FALSE(table.SelectMagnification(m)) << m;
  EXPECT_EQ(table.magnification(), 1);
  for (int32_t m : {1, 2, 4, 8, 16, 32}) {
    ASSERT_TRUE(table.SelectMagnification(m));
    EXPECT_EQ(table.magnification(), m);
    EXPECT_EQ(table.X(255), 320 * m);
  }
  EXPECT_TRUE(UnitCoordTable::Contains(-512));
  EXPECT_TRUE(UnitCoordTable::Contains(767));
  EXPECT_FALSE(UnitCoordTable::Contains(-513));
  EXPECT_FALSE(UnitCoordTable::Contains(768));
}

}  // namespace fenric_vector
