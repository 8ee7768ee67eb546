// Regions as rectangle lists: combining, moving, boxes and hit tests.
#include "support.h"

#include <gtest/gtest.h>

using namespace gdi_test;

namespace {

// Region calls are checked against plain arithmetic on rectangles. InRect counts the left and top
// edges in and the right and bottom edges out, the rule PtInRegion is held to, so the two can be
// compared pixel by pixel. CombineRgn fills a region that already exists, so each test creates the
// destination first or reuses a source. The other tests pin return codes, boxes and the order of
// the band list.
bool InRect(int x, int y, int l, int t, int r, int b) { return l <= x && x < r && t <= y && y < b; }

}  // namespace

TEST(Region, CombineMatchesPixelSetLogic) {
  struct Case {
    int mode;
    int complexity;
  };
  // The overlap of the two rectangles is the single rectangle (6, 5) to (12, 10), so AND is
  // simple. OR, XOR and DIFF leave shapes that one rectangle cannot describe, and COPY takes the
  // first source alone.
  for (const Case& c : {Case{RGN_AND, SIMPLEREGION}, Case{RGN_OR, COMPLEXREGION}, Case{RGN_XOR, COMPLEXREGION},
                        Case{RGN_DIFF, COMPLEXREGION}, Case{RGN_COPY, SIMPLEREGION}}) {
    const gdi::ScopedObject a(CreateRectRgn(2, 2, 12, 10));
    const gdi::ScopedObject b(CreateRectRgn(6, 5, 16, 15));
    const gdi::ScopedObject out(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(out.get(), a.get(), b.get(), c.mode), c.complexity) << c.mode;
    // The grid reaches past both rectangles on every side, so pixels wrongly added around them
    // show up too.
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool ia = InRect(x, y, 2, 2, 12, 10);
        const bool ib = InRect(x, y, 6, 5, 16, 15);
        const bool want = c.mode == RGN_AND    ? ia && ib
                          : c.mode == RGN_OR   ? ia || ib
                          : c.mode == RGN_XOR  ? ia != ib
                          : c.mode == RGN_DIFF ? ia && !ib
                                               : ia;
        ASSERT_EQ(PtInRegion(out.get(), x, y) != 0, want) << "mode " << c.mode << " at " << x << "," << y;
      }
    }
  }
}

TEST(Region, DestinationMayBeASourceAndResultsCoalesce) {
  const gdi::ScopedObject a(CreateRectRgn(0, 0, 10, 5));
  const gdi::ScopedObject b(CreateRectRgn(0, 5, 10, 10));
  EXPECT_EQ(CombineRgn(a.get(), a.get(), b.get(), RGN_OR), SIMPLEREGION) << "two stacked halves make one rectangle";
  RECT box;
  EXPECT_EQ(GetRgnBox(a.get(), &box), SIMPLEREGION);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(CombineRgn(a.get(), a.get(), a.get(), RGN_DIFF), NULLREGION);
  EXPECT_EQ(GetRgnBox(a.get(), &box), NULLREGION);
  // The box is written for an empty region as well: right was 10 before.
  EXPECT_EQ(box.right, 0);
  // OR needs a second source, so a zero handle is an error; COPY in the next line does not.
  EXPECT_EQ(CombineRgn(a.get(), a.get(), 0, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(a.get(), b.get(), 0, RGN_COPY), SIMPLEREGION);
}

TEST(Region, OffsetBoxAndEdges) {
  const gdi::ScopedObject r(CreateRectRgn(5, 5, 1, 1));  // corners in any order
  RECT box;
  GetRgnBox(r.get(), &box);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.bottom, 5);
  // The region becomes 11 to 15 across and 0 to 4 down, which makes (11, 0) its top left corner.
  EXPECT_EQ(OffsetRgn(r.get(), 10, -1), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(r.get(), 11, 0));
  EXPECT_FALSE(PtInRegion(r.get(), 15, 0)) << "right edge excluded";
  EXPECT_FALSE(PtInRegion(r.get(), 11, 4)) << "bottom edge excluded";
  EXPECT_EQ(OffsetRgn(r.get() + 1, 0, 0), ERROR);
  const gdi::ScopedObject hole(CreateRectRgn(0, 0, 20, 20));
  const gdi::ScopedObject inner(CreateRectRgn(5, 5, 15, 15));
  CombineRgn(hole.get(), hole.get(), inner.get(), RGN_DIFF);
  EXPECT_FALSE(PtInRegion(hole.get(), 10, 10));
  EXPECT_TRUE(PtInRegion(hole.get(), 4, 10));
  // The hole spans 5 to 15 with 15 left out, so 4 and 15 are the nearest columns still inside the
  // region.
  EXPECT_TRUE(PtInRegion(hole.get(), 15, 10));
}

TEST(Region, DataListsTheBandsAndAsksForRoomFirst) {
  const gdi::ScopedObject hole(CreateRectRgn(0, 0, 20, 20));
  const gdi::ScopedObject inner(CreateRectRgn(5, 5, 15, 15));
  CombineRgn(hole.get(), hole.get(), inner.get(), RGN_DIFF);
  const DWORD needed = GetRegionData(hole.get(), 0, nullptr);
  ASSERT_EQ(needed, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT)) << "a band above, two beside the hole, one below";
  std::vector<char> small(needed - 1);
  // A buffer one byte short gets the same answer as a full one, so a caller must compare the
  // result with the size it passed.
  EXPECT_EQ(GetRegionData(hole.get(), needed - 1, reinterpret_cast<RGNDATA*>(small.data())), needed);
  std::vector<RECT> storage(needed / sizeof(RECT) + 1);
  auto* data = reinterpret_cast<RGNDATA*>(storage.data());
  ASSERT_EQ(GetRegionData(hole.get(), needed, data), needed);
  EXPECT_EQ(data->rdh.nCount, 4u);
  EXPECT_EQ(data->rdh.rcBound.right, 20);
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  // Bands run from top to bottom, and rectangles within a band from left to right.
  const RECT want[] = {{0, 0, 20, 5}, {0, 5, 5, 15}, {15, 5, 20, 15}, {0, 15, 20, 20}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rects[i].left, want[i].left) << i;
    EXPECT_EQ(rects[i].top, want[i].top) << i;
    EXPECT_EQ(rects[i].right, want[i].right) << i;
    EXPECT_EQ(rects[i].bottom, want[i].bottom) << i;
  }
  // This needs handles made in a row to differ by more than 1, since inner was created right after
  // hole and is still alive.
  EXPECT_EQ(GetRegionData(hole.get() + 1, 0, nullptr), 0u);
}
