// Regions as rectangle lists: combining, moving, boxes and hit tests.
#include "support.h"

#include <gtest/gtest.h>

using namespace gdi_test;

namespace {

bool InRect(int x, int y, int l, int t, int r, int b) { return l <= x && x < r && t <= y && y < b; }

}  // namespace

TEST(Region, CombineMatchesPixelSetLogic) {
  struct Case {
    int mode;
    int complexity;
  };
  for (const Case& c : {Case{RGN_AND, SIMPLEREGION}, Case{RGN_OR, COMPLEXREGION}, Case{RGN_XOR, COMPLEXREGION},
                        Case{RGN_DIFF, COMPLEXREGION}, Case{RGN_COPY, SIMPLEREGION}}) {
    HRGN a = CreateRectRgn(2, 2, 12, 10);
    HRGN b = CreateRectRgn(6, 5, 16, 15);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.complexity) << c.mode;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool ia = InRect(x, y, 2, 2, 12, 10);
        const bool ib = InRect(x, y, 6, 5, 16, 15);
        const bool want = c.mode == RGN_AND    ? ia && ib
                          : c.mode == RGN_OR   ? ia || ib
                          : c.mode == RGN_XOR  ? ia != ib
                          : c.mode == RGN_DIFF ? ia && !ib
                                               : ia;
        ASSERT_EQ(PtInRegion(out, x, y) != 0, want) << "mode " << c.mode << " at " << x << "," << y;
      }
    }
    for (HRGN r : {a, b, out}) DeleteObject(r);
  }
}

TEST(Region, DestinationMayBeASourceAndResultsCoalesce) {
  HRGN a = CreateRectRgn(0, 0, 10, 5);
  HRGN b = CreateRectRgn(0, 5, 10, 10);
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION) << "two stacked halves make one rectangle";
  RECT box;
  EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION);
  EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(CombineRgn(a, a, 0, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(a, b, 0, RGN_COPY), SIMPLEREGION);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Region, OffsetBoxAndEdges) {
  HRGN r = CreateRectRgn(5, 5, 1, 1);  // corners in any order
  RECT box;
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.bottom, 5);
  EXPECT_EQ(OffsetRgn(r, 10, -1), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(r, 11, 0));
  EXPECT_FALSE(PtInRegion(r, 15, 0)) << "right edge excluded";
  EXPECT_FALSE(PtInRegion(r, 11, 4)) << "bottom edge excluded";
  EXPECT_EQ(OffsetRgn(r + 1, 0, 0), ERROR);
  HRGN hole = CreateRectRgn(0, 0, 20, 20);
  HRGN inner = CreateRectRgn(5, 5, 15, 15);
  CombineRgn(hole, hole, inner, RGN_DIFF);
  EXPECT_FALSE(PtInRegion(hole, 10, 10));
  EXPECT_TRUE(PtInRegion(hole, 4, 10));
  EXPECT_TRUE(PtInRegion(hole, 15, 10));
  for (HRGN x : {r, hole, inner}) DeleteObject(x);
}
