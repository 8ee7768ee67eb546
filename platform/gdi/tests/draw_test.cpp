// Drawing primitives: edges, last pixels, fill rules, colour mapping, raster
// operations, pens, hatches and clipping, with coordinates far outside.
#include "support.h"

#include <gtest/gtest.h>

#include <string>

using namespace gdi_test;

namespace {

// The canvas as text, one character per pixel: '.' for `background`, '#' for 0, 'o' otherwise.
std::string Picture(const Canvas& c, uint32_t background) {
  std::string out;
  for (int y = 0; y < c.dib.height; ++y) {
    for (int x = 0; x < c.dib.width; ++x) {
      const uint32_t v = c.At(x, y);
      // The background test comes first, so with a background of 0 a zero pixel shows as '.' and
      // '#' never appears.
      out += v == background ? '.' : v == 0 ? '#' : 'o';
    }
    out += '\n';
  }
  return out;
}

// Paints through the DC, so the clip region and viewport origin in force at the time apply to it,
// while the ROP2 mode does not.
void Clear(const Canvas& c, COLORREF color) { Fill(c.dc, 0, 0, c.dib.width, c.dib.height, color); }

// A pen and a brush selected into a canvas until the end of the scope.
struct Objects {
  // Members are destroyed in reverse order of declaration, so both selections end before the pen
  // and brush they hold are deleted. Keep the objects above the selections.
  gdi::ScopedObject pen;
  gdi::ScopedObject brush;
  gdi::ScopedSelection pen_selected;
  gdi::ScopedSelection brush_selected;
};

// Takes ownership of both handles, so pass freshly created ones. The result must be kept in a
// named variable: as a discarded temporary it would undo the selection at once.
Objects Select(const Canvas& c, HPEN pen, HBRUSH brush) {
  return Objects{gdi::ScopedObject(pen), gdi::ScopedObject(brush), gdi::ScopedSelection(c.dc, pen),
                 gdi::ScopedSelection(c.dc, brush)};
}

// A pen selected into a canvas until the end of the scope.
struct SelectedPen {
  // Declared before the selection for the same reason as in Objects: the pen must be deselected
  // before it is deleted.
  gdi::ScopedObject pen;
  gdi::ScopedSelection selected;
};

// Several of these may be alive in one scope on the same canvas. They are destroyed in reverse
// order, so each selection is undone while the one before it still holds.
SelectedPen SelectPen(const Canvas& c, HPEN pen) {
  return SelectedPen{gdi::ScopedObject(pen), gdi::ScopedSelection(c.dc, pen)};
}

// 2^30 fits in an int, but the distance from -kFar to kFar is 2^31 and does not, so 32-bit
// arithmetic on spans or sums of these values would overflow.
constexpr int kFar = 1 << 30;

}  // namespace

TEST(Draw, RectangleEdgesWithAndWithoutPen) {
  Canvas c(10, 8, 8, GreyRamp());
  Clear(c, Grey(255));
  Objects o = Select(c, CreatePen(PS_SOLID, 1, Grey(0)), CreateSolidBrush(Grey(100)));
  // Right and bottom are excluded: the outline lies on columns 1 to 5 and rows 1 to 4, and the
  // brush fills what it encloses, columns 2 to 4 and rows 2 to 3.
  Rectangle(c.dc, 1, 1, 6, 5);
  EXPECT_EQ(Picture(c, 255),
            "..........\n"
            ".#####....\n"
            ".#ooo#....\n"
            ".#ooo#....\n"
            ".#####....\n"
            "..........\n"
            "..........\n"
            "..........\n");
  EXPECT_EQ(c.At(1, 1), 0u);
  EXPECT_EQ(c.At(2, 2), 100u);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Clear(c, Grey(255));
  Rectangle(c.dc, 6, 5, 1, 1);  // corners in any order; one pixel smaller without a pen
  EXPECT_EQ(Picture(c, 255),
            "..........\n"
            ".oooo.....\n"
            ".oooo.....\n"
            ".oooo.....\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n");
}

TEST(Draw, FillRectAndFrameRectUseTheBrushAndIgnoreRop2) {
  Canvas c(8, 6, 8, GreyRamp());
  Clear(c, Grey(255));
  // With XOR in effect, 7 over 255 would give 248, which Picture also shows as 'o'. The exact
  // index checks on the filled square below are what tell the two apart.
  SetROP2(c.dc, R2_XORPEN);
  const gdi::ScopedObject brush(CreateSolidBrush(Grey(7)));
  RECT r{1, 1, 7, 5};
  FrameRect(c.dc, &r, brush.get());
  EXPECT_EQ(Picture(c, 255),
            "........\n"
            ".oooooo.\n"
            ".o....o.\n"
            ".o....o.\n"
            ".oooooo.\n"
            "........\n");
  // Covers columns and rows 2 and 3 only, so column 4 must keep the cleared value.
  RECT inner{2, 2, 4, 4};
  FillRect(c.dc, &inner, brush.get());
  EXPECT_EQ(c.At(2, 2), 7u);
  EXPECT_EQ(c.At(3, 3), 7u);
  EXPECT_EQ(c.At(4, 3), 255u) << "right edge excluded";
  RECT empty{5, 5, 2, 2};
  FillRect(c.dc, &empty, brush.get());  // an inverted rectangle is empty
  EXPECT_EQ(c.At(3, 3), 7u);
}

TEST(Draw, CosmeticLinesLeaveOutTheirLastPixel) {
  struct Case {
    POINT from, to;
    const char* picture;
  };
  // A line paints its start and stops before its end, so direction matters: (5,1) to (0,1) paints
  // columns 5 down to 1, and (0,3) to (3,0) leaves out the top right pixel. A line from a point to
  // itself paints nothing.
  const Case cases[] = {
      {{0, 0}, {5, 0}, "#####.\n......\n......\n......\n"}, {{5, 1}, {0, 1}, "......\n.#####\n......\n......\n"},
      {{0, 0}, {0, 3}, "#.....\n#.....\n#.....\n......\n"}, {{0, 0}, {3, 3}, "#.....\n.#....\n..#...\n......\n"},
      {{0, 3}, {3, 0}, "......\n..#...\n.#....\n#.....\n"}, {{1, 1}, {1, 1}, "......\n......\n......\n......\n"},
  };
  for (const Case& k : cases) {
    Canvas c(6, 4, 8, GreyRamp());
    Clear(c, Grey(255));
    Objects o = Select(c, CreatePen(PS_SOLID, 1, Grey(0)), CreateSolidBrush(Grey(0)));
    MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
    LineTo(c.dc, k.to.x, k.to.y);
    EXPECT_EQ(Picture(c, 255), k.picture) << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
    POINT at;
    // The current position moves to the given end although that pixel stays unpainted, so a
    // following LineTo would begin there and paint it.
    GetCurrentPositionEx(c.dc, &at);
    EXPECT_EQ(at.x, k.to.x);
  }
}

TEST(Draw, PolylineLeavesOutOnlyItsLastPointAndPolygonIsClosed) {
  Canvas c(6, 5, 8, GreyRamp());
  Clear(c, Grey(255));
  // The brush has the background's colour, so Polygon's fill does not show and the picture holds
  // only the outline. Width 0 draws a line one pixel wide.
  Objects o = Select(c, CreatePen(PS_SOLID, 0, Grey(0)), static_cast<HBRUSH>(CreateSolidBrush(Grey(255))));
  // The corner (4,0) is left out by the first segment but painted as the start of the second, so
  // only (4,4) stays open.
  const POINT path[] = {{0, 0}, {4, 0}, {4, 4}};
  Polyline(c.dc, path, 3);
  EXPECT_EQ(Picture(c, 255),
            "#####.\n"
            "....#.\n"
            "....#.\n"
            "....#.\n"
            "......\n");
  Clear(c, Grey(255));
  // Four points give four edges, the last running from (0,4) back to (0,0). Each edge paints the
  // corner the previous one left out, so no gap remains.
  const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  Polygon(c.dc, square, 4);
  EXPECT_EQ(Picture(c, 255),
            "#####.\n"
            "#...#.\n"
            "#...#.\n"
            "#...#.\n"
            "#####.\n");
}

TEST(Draw, PolygonFillExcludesRightAndBottomEdges) {
  Canvas c(8, 8, 8, GreyRamp());
  Clear(c, Grey(255));
  // Without a pen only the fill paints, which shows exactly which edge pixels belong to it.
  Objects o = Select(c, CreatePen(PS_NULL, 0, 0), CreateSolidBrush(Grey(0)));
  const POINT square[] = {{2, 1}, {6, 1}, {6, 5}, {2, 5}};
  Polygon(c.dc, square, 4);
  // Row y is filled from column 0 up to but not including y - 4: nothing in row 4, one pixel in
  // row 5, two in row 6. Row 7 is the excluded bottom edge.
  const POINT triangle[] = {{0, 7}, {3, 7}, {0, 4}};  // degenerate parts draw nothing
  Polygon(c.dc, triangle, 3);
  EXPECT_EQ(Picture(c, 255),
            "........\n"
            "..####..\n"
            "..####..\n"
            "..####..\n"
            "..####..\n"
            "#.......\n"
            "##......\n"
            "........\n");
}

TEST(Draw, StarIsHollowWithAlternateAndFullWithWinding) {
  // Joining every second corner makes the edges cross and wind twice round the centre. Two is
  // even, so ALTERNATE leaves the centre open, and it is not zero, so WINDING fills it. The points
  // of the star are wound once and filled in both modes.
  const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(100, 100, 8, GreyRamp());
    Clear(c, Grey(255));
    Objects o = Select(c, CreatePen(PS_NULL, 0, 0), CreateSolidBrush(Grey(0)));
    SetPolyFillMode(c.dc, mode);
    Polygon(c.dc, star, 5);
    EXPECT_EQ(c.At(50, 50), mode == WINDING ? 0u : 255u) << "the centre";
    EXPECT_EQ(c.At(50, 10), 0u) << "a point of the star";
    EXPECT_EQ(c.At(10, 80), 255u) << "outside";
  }
}

TEST(Draw, PolyPolygonFillsTogetherSoAHoleStaysOpen) {
  Canvas c(10, 10, 8, GreyRamp());
  Clear(c, Grey(255));
  Objects o = Select(c, CreatePen(PS_NULL, 0, 0), CreateSolidBrush(Grey(0)));
  // Both squares run the same way round, so the hole depends on the default ALTERNATE mode:
  // WINDING would count 2 at the centre and fill it.
  const POINT points[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 3}, {7, 7}, {3, 7}};
  const INT counts[] = {4, 4};
  ASSERT_TRUE(PolyPolygon(c.dc, points, counts, 2));
  EXPECT_EQ(c.At(1, 1), 0u);
  EXPECT_EQ(c.At(5, 5), 255u);
  // The inner square's right edge is excluded from the hole, so column 7 already belongs to the
  // filled ring.
  EXPECT_EQ(c.At(7, 5), 0u);
  // A polygon of a single point makes the whole call fail, even though the first count is valid.
  const INT bad[] = {4, 1};
  EXPECT_FALSE(PolyPolygon(c.dc, points, bad, 2));
}

TEST(Draw, ColoursMapToTheFirstExactEntryOrTheNearest) {
  // White twice (1 and 3), red, dark red.
  Canvas c(4, 1, 8, {Quad(0, 0, 0), Quad(255, 255, 255), Quad(255, 0, 0), Quad(255, 255, 255), Quad(128, 0, 0)});
  struct Case {
    COLORREF color;
    uint32_t index;
  };
  // White must take entry 1, not its duplicate 3. Red 192 is 63 away from 255 and 64 from 128, so
  // entry 2 wins narrowly; red 150 is 22 from 128 and takes entry 4.
  for (const Case& k : {Case{RGB(255, 255, 255), 1}, Case{RGB(192, 0, 0), 2}, Case{RGB(150, 0, 0), 4},
                        Case{RGB(250, 250, 250), 1}, Case{RGB(20, 20, 20), 0}}) {
    Clear(c, k.color);
    EXPECT_EQ(c.At(0, 0), k.index) << std::hex << k.color;
  }
}

TEST(Draw, EveryRop2ModeOnPixelValues) {
  // The low four bits pair pen and destination as 1/1, 1/0, 0/1 and 0/0, so one pixel value checks
  // a mode's whole truth table. XOR, for example, must give 0110, which is 6.
  const uint32_t pen = 0xC, dst = 0xA;  // index bits 1100 and 1010
  // Listed in the numeric order of the R2 constants, because the loop looks them up by mode. The
  // mask with 0xFF cuts complemented values down to the 8 bits a pixel holds.
  const uint32_t expected[16] = {
      0x00,                 // R2_BLACK
      ~(pen | dst) & 0xFF,  // R2_NOTMERGEPEN
      ~pen & dst,           // R2_MASKNOTPEN
      ~pen & 0xFF,          // R2_NOTCOPYPEN
      pen & ~dst & 0xFF,    // R2_MASKPENNOT
      ~dst & 0xFF,          // R2_NOT
      pen ^ dst,            // R2_XORPEN
      ~(pen & dst) & 0xFF,  // R2_NOTMASKPEN
      pen & dst,            // R2_MASKPEN
      ~(pen ^ dst) & 0xFF,  // R2_NOTXORPEN
      dst,                  // R2_NOP
      (~pen | dst) & 0xFF,  // R2_MERGENOTPEN
      pen,                  // R2_COPYPEN
      (pen | ~dst) & 0xFF,  // R2_MERGEPENNOT
      pen | dst,            // R2_MERGEPEN
      0xFF,                 // R2_WHITE
  };
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    // A new canvas for each mode gives each one the same untouched destination and a DC with no
    // mode left over.
    Canvas c(4, 2, 8, GreyRamp());
    Clear(c, Grey(static_cast<int>(dst)));
    Objects o =
        Select(c, CreatePen(PS_SOLID, 1, Grey(static_cast<int>(pen))), CreateSolidBrush(Grey(static_cast<int>(pen))));
    SetROP2(c.dc, mode);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 4, 0);
    // R2_BLACK is 1, so mode m is found at index m - 1.
    EXPECT_EQ(c.At(1, 0), expected[mode - 1]) << "line, mode " << mode;
    const POINT square[] = {{0, 1}, {4, 1}, {4, 2}, {0, 2}};
    // The pen goes before the fill is tested, since an outline would apply the mode to the same
    // row again.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Polygon(c.dc, square, 4);
    EXPECT_EQ(c.At(1, 1), expected[mode - 1]) << "fill, mode " << mode;
  }
}

TEST(Draw, WidePensAreRoundAndPaintEachPixelOnce) {
  Canvas c(30, 21, 8, GreyRamp());
  Clear(c, Grey(0));
  Objects o = Select(c, CreatePen(PS_SOLID, 3, Grey(0x55)), CreateSolidBrush(Grey(0)));
  MoveToEx(c.dc, 5, 10, nullptr);
  LineTo(c.dc, 15, 10);
  // A width of 3 centred on row 10 covers rows 9 to 11, and the next rows on either side must stay
  // untouched.
  for (int y : {9, 10, 11}) EXPECT_EQ(c.At(10, y), 0x55u) << y;
  for (int y : {8, 12}) EXPECT_EQ(c.At(10, y), 0u) << y;
  EXPECT_EQ(c.At(16, 10), 0x55u) << "round cap past the end";
  EXPECT_EQ(c.At(17, 10), 0u);
  EXPECT_EQ(c.At(4, 10), 0x55u) << "round cap before the start";

  // With XOR, a pixel painted twice would return to 0 or show another value.
  Clear(c, Grey(0x0F));
  // 0x0F ^ 0xF0 is 0xFF, and a second pass would bring back 0x0F, which looks like an unpainted
  // pixel. The value check alone cannot see that; the comparison with the copy mode below does.
  SetROP2(c.dc, R2_XORPEN);
  const SelectedPen wide = SelectPen(c, CreatePen(PS_SOLID, 6, Grey(0xF0)));
  // The path returns to its start and its last segment crosses the second, so joints, caps and a
  // crossing all put several parts of the line on the same pixels.
  const POINT zigzag[] = {{3, 3}, {25, 5}, {6, 17}, {26, 18}, {3, 3}};
  Polyline(c.dc, zigzag, 5);
  int painted = 0;
  for (uint32_t v : c.Pixels()) {
    ASSERT_TRUE(v == 0x0F || v == 0xFF) << v;
    painted += v == 0xFF;
  }
  // Guards against passing with little or nothing drawn, since an untouched canvas would satisfy
  // the loop above.
  EXPECT_GT(painted, 200);
  // The copy mode, which may paint a pixel more than once, covers the same pixels.
  const std::vector<uint32_t> xored = c.Pixels();
  // XOR is still selected here, but the fill ignores it, so the canvas really returns to 0x0F.
  Clear(c, Grey(0x0F));
  SetROP2(c.dc, R2_COPYPEN);
  // 0xFF is what the XOR pass left on painted pixels, so the two canvases can be compared value by
  // value.
  const SelectedPen copying = SelectPen(c, CreatePen(PS_SOLID, 6, Grey(0xFF)));
  Polyline(c.dc, zigzag, 5);
  EXPECT_EQ(c.Pixels(), xored);

  Clear(c, Grey(0));
  const SelectedPen two = SelectPen(c, CreatePen(PS_SOLID, 2, Grey(9)));
  MoveToEx(c.dc, 5, 10, nullptr);
  LineTo(c.dc, 15, 10);
  // With an even width the extra row lies above the line's own row: width 2 at row 10 covers rows
  // 9 and 10.
  EXPECT_EQ(c.At(10, 9), 9u);
  EXPECT_EQ(c.At(10, 10), 9u);
  EXPECT_EQ(c.At(10, 11), 0u) << "an even width has as many rows";
  EXPECT_EQ(c.At(10, 8), 0u);
}

TEST(Draw, NullPenDrawsNoLines) {
  Canvas c(8, 8, 8, GreyRamp());
  Clear(c, Grey(255));
  // PS_NULL overrides the width of 5 and the black colour given with it. The black brush must not
  // show either, because lines are not filled, even along a path of several points.
  Objects o = Select(c, CreatePen(PS_NULL, 5, Grey(0)), CreateSolidBrush(Grey(0)));
  const POINT path[] = {{0, 0}, {7, 7}, {0, 7}};
  Polyline(c.dc, path, 3);
  MoveToEx(c.dc, 0, 3, nullptr);
  LineTo(c.dc, 8, 3);
  for (uint32_t v : c.Pixels()) ASSERT_EQ(v, 255u);
}

TEST(Draw, DashedPensDashOnePixelLines) {
  struct Case {
    int style;
    // Expected run lengths in pixels: dashes are 12 long, dots 3. Gaps are 6 after a dash or
    // between the marks of a mixed style, and 3 in PS_DOT. PS_DASHDOT thus repeats every 27 pixels
    // and PS_DASHDOTDOT every 36, and the 40 pixels show each pattern starting again.
    const char* row;
  } cases[] = {
      {PS_DASH, "############......############......####"},
      {PS_DOT, "###...###...###...###...###...###...###."},
      {PS_DASHDOT, "############......###......############."},
      {PS_DASHDOTDOT, "############......###......###......####"},
  };
  for (const Case& c : cases) {
    Canvas canvas(40, 1, 8, GreyRamp());
    Clear(canvas, Grey(255));
    SelectedPen pen = SelectPen(canvas, CreatePen(c.style, 1, Grey(0)));
    // Transparent mode leaves the gaps unpainted, so they keep the cleared 255 and show as '.'.
    SetBkMode(canvas.dc, TRANSPARENT);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 40, 0);
    EXPECT_EQ(Picture(canvas, 255), std::string(c.row) + "\n") << c.style;
  }
}

// The pattern runs on around a polyline's corner; with an opaque background
// the gaps take the background colour. A wider dashed pen is solid.
TEST(Draw, DashesRunOnAlongAPolylineAndGapsTakeAnOpaqueBackground) {
  Canvas c(10, 7, 8, GreyRamp());
  Clear(c, Grey(255));
  SelectedPen dotted = SelectPen(c, CreatePen(PS_DOT, 0, Grey(0)));
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, Grey(100));
  // The first segment holds 8 pixels: three on, three off, two on. The corner is the ninth and
  // completes the second dot, rows 1 to 3 are the next gap, and rows 4 and 5 start another dot.
  // Its third pixel would be (8,6), the last point, which is left out.
  const POINT corner[] = {{0, 0}, {8, 0}, {8, 6}};
  Polyline(c.dc, corner, 3);
  EXPECT_EQ(Picture(c, 255),
            "###ooo###.\n"
            "........o.\n"
            "........o.\n"
            "........o.\n"
            "........#.\n"
            "........#.\n"
            "..........\n");

  const POINT line[] = {{1, 3}, {8, 3}};
  std::string pictures[2];
  for (int i = 0; i < 2; ++i) {
    Clear(c, Grey(255));
    // The opaque background of 100 is still set, so a gap in the wide dashed line would show as
    // 'o' or '.' and make the two pictures differ.
    SelectedPen wide = SelectPen(c, CreatePen(i == 0 ? PS_DASH : PS_SOLID, 3, Grey(0)));
    Polyline(c.dc, line, 2);
    pictures[i] = Picture(c, 255);
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(Draw, HatchBrushesRepeatFromTheBrushOrigin) {
  Canvas c(24, 16, 8, GreyRamp());
  Clear(c, Grey(1));
  const gdi::ScopedObject hatch(CreateHatchBrush(HS_CROSS, Grey(2)));
  // The background mode is still opaque, so the gaps are painted with 3 and no pixel keeps the
  // cleared 1.
  SetBkColor(c.dc, Grey(3));
  RECT all{0, 0, 24, 16};
  FillRect(c.dc, &all, hatch.get());
  int lines = 0, gaps = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t v = c.At(x, y);
      ASSERT_TRUE(v == 2 || v == 3) << x << "," << y;
      (v == 2 ? lines : gaps)++;
      // Comparing with the cell to the right and with one two cells along and one down checks that
      // the pattern repeats every 8 pixels both ways.
      EXPECT_EQ(c.At(x + 8, y), v);
      EXPECT_EQ(c.At(x + 16, y + 8), v);
    }
  }
  EXPECT_EQ(lines, 15) << "one row and one column of the 8x8 cell";
  // Transparent background leaves the gaps alone; a moved origin moves the lines.
  Clear(c, Grey(1));
  SetBkMode(c.dc, TRANSPARENT);
  SetBrushOrgEx(c.dc, 1, 0, nullptr);
  FillRect(c.dc, &all, hatch.get());
  for (int x = 0; x < 8; ++x) {
    // Index 3 was the gap colour of the opaque fill. Finding it now would mean the transparent
    // fill still painted its gaps.
    EXPECT_NE(c.At(x, 0), 3u);
  }
  int moved = 0;
  // The horizontal line alone would give a count of 1 in this column, so 8 proves that the
  // vertical line runs through it.
  for (int y = 0; y < 8; ++y) moved += c.At(5, y) == 2;
  EXPECT_EQ(moved, 8) << "the vertical line moved one pixel right";
}

TEST(Draw, EllipseStaysInsideItsBox) {
  Canvas c(12, 12, 8, GreyRamp());
  Clear(c, Grey(255));
  Objects o = Select(c, CreatePen(PS_SOLID, 1, Grey(0)), CreateSolidBrush(Grey(100)));
  // Right and bottom are excluded as for Rectangle, so the outline touches columns 1 and 10 and
  // must not reach 11.
  Ellipse(c.dc, 1, 1, 11, 11);
  EXPECT_EQ(c.At(1, 5), 0u);
  EXPECT_EQ(c.At(10, 5), 0u);
  EXPECT_EQ(c.At(11, 5), 255u);
  EXPECT_EQ(c.At(5, 10), 0u);
  EXPECT_EQ(c.At(5, 5), 100u);
  EXPECT_EQ(c.At(1, 1), 255u) << "corners stay out";
  // The box covers columns 1 to 10, so column x mirrors to 11 - x: 1 pairs with 10, and the axis
  // runs between 5 and 6.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(c.At(x, y), c.At(11 - x, y)) << "symmetric about the box centre";
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Clear(c, Grey(255));
  Ellipse(c.dc, 1, 1, 11, 11);
  EXPECT_EQ(c.At(10, 5), 255u) << "one pixel smaller without a pen";
  EXPECT_EQ(c.At(1, 5), 100u);
}

TEST(Draw, HugeCoordinatesAreClippedBeforeStepping) {
  Canvas c(16, 16, 8, GreyRamp());
  Clear(c, Grey(255));
  Objects o = Select(c, CreatePen(PS_SOLID, 1, Grey(0)), CreateSolidBrush(Grey(7)));
  // Thousands of lines and shapes each 2^31 pixels long would take minutes if stepped.
  for (int i = 0; i < 2000; ++i) {
    MoveToEx(c.dc, -kFar, -kFar, nullptr);
    LineTo(c.dc, kFar, kFar);
  }
  for (int k = 0; k < 16; ++k) EXPECT_EQ(c.At(k, k), 0u) << k;
  EXPECT_EQ(c.At(1, 0), 255u);
  // The base lies far above the surface and the apex far below. Near row 0 the triangle is still
  // about 2^30 pixels wide, so it covers the whole canvas and overwrites the black diagonal, which
  // the check at (15,15) uses.
  const POINT triangle[] = {{-kFar, -kFar}, {kFar, -kFar}, {0, kFar}};
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  for (int i = 0; i < 200; ++i) Polygon(c.dc, triangle, 3);
  EXPECT_EQ(c.At(15, 15), 7u);
  const SelectedPen wide = SelectPen(c, CreatePen(PS_SOLID, 9, Grey(3)));
  // The line runs along row 8, then turns upwards far to the right. Width 9 covers rows 4 to 12,
  // so row 13 must keep the triangle's 7.
  const POINT across[] = {{-kFar, 8}, {kFar, 8}, {kFar, -kFar}};
  for (int i = 0; i < 200; ++i) Polyline(c.dc, across, 3);
  EXPECT_EQ(c.At(0, 8), 3u);
  EXPECT_EQ(c.At(15, 12), 3u);
  EXPECT_EQ(c.At(15, 13), 7u);
  Ellipse(c.dc, -kFar, -kFar, kFar, kFar);
  Rectangle(c.dc, -kFar, -kFar, kFar, kFar);
  // A logical kFar now lies at 2^31 on the device, one more than an int can hold, so the sum needs
  // a wider type or a limit.
  SetViewportOrgEx(c.dc, kFar, kFar, nullptr);  // origins add without overflow
  MoveToEx(c.dc, kFar, kFar, nullptr);
  LineTo(c.dc, -kFar, -kFar);
}

TEST(Draw, ClipAndViewportApplyToEveryPrimitive) {
  Canvas c(10, 10, 8, GreyRamp());
  Clear(c, Grey(255));
  const gdi::ScopedObject ring(CreateRectRgn(0, 0, 10, 10));
  const gdi::ScopedObject hole(CreateRectRgn(3, 3, 7, 7));
  // Leaves a ring whose hole is columns and rows 3 to 6. The first region serves as both source
  // and destination.
  CombineRgn(ring.get(), ring.get(), hole.get(), RGN_DIFF);
  SelectClipRgn(c.dc, ring.get());
  // The clip region is in device units and does not move with the origin. The polygon's -2 to 8
  // therefore lands on device columns 0 to 10, while the hole stays at 3 to 6.
  SetViewportOrgEx(c.dc, 2, 0, nullptr);
  Objects o = Select(c, CreatePen(PS_SOLID, 1, Grey(0)), CreateSolidBrush(Grey(0)));
  const POINT all[] = {{-2, 0}, {8, 0}, {8, 10}, {-2, 10}};
  Polygon(c.dc, all, 4);
  EXPECT_EQ(c.At(5, 5), 255u);
  EXPECT_EQ(c.At(2, 5), 0u);
  EXPECT_EQ(c.At(7, 5), 0u);
  Clear(c, Grey(255));  // FillRect is clipped too
  EXPECT_EQ(c.At(5, 5), 255u);
  EXPECT_EQ(c.At(2, 5), 255u);
  SelectClipRgn(c.dc, 0);
  // The origin must be 0 for this clear. Shifted by 2 it would miss columns 0 and 1, which the
  // polygon painted black, and the check at (1,5) would fail.
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  Clear(c, Grey(255));
  SetViewportOrgEx(c.dc, 2, 0, nullptr);
  MoveToEx(c.dc, 0, 5, nullptr);
  LineTo(c.dc, 3, 5);
  EXPECT_EQ(c.At(2, 5), 0u) << "logical 0 is device 2";
  EXPECT_EQ(c.At(1, 5), 255u);
}

TEST(Draw, EveryDepthStoresTheColour) {
  struct Case {
    int bpp;
    uint32_t value;     // of RGB(255, 0, 0)
    uint32_t inverted;  // of black
  };
  // Indexed depths store a table entry, and inverting flips every bit of the index, even past the
  // end of the table. At 16 bits the pixel holds 5 bits per channel, so red is 0x7C00 and inverted
  // black 0x7FFF.
  for (const Case& k : {Case{1, 1, 1}, Case{4, 2, 0xF}, Case{8, 2, 0xFF}, Case{16, 0x7C00, 0x7FFF},
                        Case{24, Bgr(255, 0, 0), 0xFFFFFF}, Case{32, Bgr(255, 0, 0), 0xFFFFFF}}) {
    std::vector<RGBQUAD> colors;
    if (k.bpp <= 8) colors = {Quad(0, 0, 0), Quad(255, 255, 255), Quad(255, 0, 0)};
    // One bit allows only two entries, so a reddish second entry takes the place of white and is
    // the nearest match for red.
    if (k.bpp == 1) colors = {Quad(0, 0, 0), Quad(255, 64, 64)};
    Canvas c(13, 3, k.bpp, colors);
    Objects o = Select(c, CreatePen(PS_NULL, 0, 0), CreateSolidBrush(RGB(255, 0, 0)));
    // Without a pen the fill covers columns 1 to 11 of row 1. The other pixels checked were never
    // cleared, so they rely on a new canvas starting at 0.
    Rectangle(c.dc, 1, 1, 13, 3);
    EXPECT_EQ(c.At(11, 1), k.value) << k.bpp;
    EXPECT_EQ(c.At(12, 1), 0u) << k.bpp;
    EXPECT_EQ(c.At(0, 1), 0u) << k.bpp;
    EXPECT_EQ(c.At(5, 0), 0u) << k.bpp;
    PatBlt(c.dc, 0, 0, 1, 1, DSTINVERT);
    EXPECT_EQ(c.At(0, 0), k.inverted) << k.bpp;
  }
}

TEST(Draw, ClippedLinesKeepThePixelsOfTheWholeLine) {
  // Pixel i of a line of major length n and minor length m is at minor offset
  // round(i * m / n), halves away from the start, however much of it is clipped.
  struct Case {
    POINT from, to;
  };
  // These cover steep and shallow lines, steps to the left and upwards, and one line that starts
  // inside the surface.
  for (const Case& k : {Case{{-1000, -37}, {1000, 63}}, Case{{70, -5000}, {-20, 3000}}, Case{{63, 63}, {-3000, -1001}},
                        Case{{-7, 40}, {80, 11}}}) {
    Canvas c(64, 64, 8, GreyRamp());
    Clear(c, Grey(255));
    Objects o = Select(c, CreatePen(PS_SOLID, 1, Grey(0)), CreateSolidBrush(Grey(0)));
    MoveToEx(c.dc, k.from.x, k.from.y, nullptr);
    LineTo(c.dc, k.to.x, k.to.y);
    const int64_t dx = k.to.x - k.from.x, dy = k.to.y - k.from.y;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy)), m = std::min(std::llabs(dx), std::llabs(dy));
    std::vector<uint32_t> want(64 * 64, 255);
    for (int64_t i = 0; i < n; ++i) {
      // Adding n before dividing by 2n rounds to nearest. In the first case n is 2000 and m is
      // 100: step 10 is exactly 0.5 and gives 1, and step 1000 gives 50, which is pixel (0,13).
      const int64_t minor = (2 * i * m + n) / (2 * n);
      // The sign is applied after rounding, so lines to the left or upwards round away from their
      // start just like their mirror images.
      const int64_t x = k.from.x + (x_major ? i * (dx < 0 ? -1 : 1) : minor * (dx < 0 ? -1 : 1));
      const int64_t y = k.from.y + (x_major ? minor * (dy < 0 ? -1 : 1) : i * (dy < 0 ? -1 : 1));
      if (x >= 0 && x < 64 && y >= 0 && y < 64) want[static_cast<size_t>(y * 64 + x)] = 0;
    }
    EXPECT_EQ(c.Pixels(), want) << k.from.x << "," << k.from.y << " -> " << k.to.x << "," << k.to.y;
  }
}

TEST(Draw, NothingLandsOutsideTheClipWhateverTheCoordinates) {
  const int extremes[] = {-kFar, -70000, -1, 0, 3, 17, 31, 32, 70000, kFar, INT32_MAX / 2};
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    Canvas c(32, 24, bpp, bpp <= 8 ? std::vector<RGBQUAD>{Quad(0, 0, 0), Quad(255, 255, 255)} : std::vector<RGBQUAD>{});
    Clear(c, RGB(0, 0, 0));
    IntersectClipRect(c.dc, 5, 4, 27, 20);
    // R2_NOT flips the destination whatever the pen or brush colour, so one stray write turns a 0
    // outside the clip into something else.
    SetROP2(c.dc, R2_NOT);
    uint32_t seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same shapes on
    // each run, so a failure can be repeated.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    auto coordinate = [&] {
      const uint32_t r = next() >> 8;
      // One call in three picks an extreme; the 11 must match the size of the array. The others
      // lie between -14 and 45, on or just beside the surface, so that shapes really cross the
      // clip edges.
      return r % 3 == 0 ? extremes[r / 3 % 11] : static_cast<int>(r % 60) - 14;
    };
    for (int round = 0; round < 300; ++round) {
      const HPEN pen = CreatePen(PS_SOLID, static_cast<int>(next() >> 8) % 7, RGB(255, 255, 255));
      // Bit 8 is the lowest bit that the shift by 8 keeps elsewhere. The lowest bits of such a
      // generator repeat after a few steps.
      const HBRUSH brush =
          next() & 256 ? CreateHatchBrush(HS_DIAGCROSS, RGB(255, 255, 255)) : CreateSolidBrush(RGB(255, 255, 255));
      const Objects o = Select(c, pen, brush);
      POINT points[5];
      // Braces evaluate their elements from left to right, so x is drawn before y and the sequence
      // does not depend on the compiler.
      for (POINT& p : points) p = POINT{coordinate(), coordinate()};
      switch ((next() >> 8) % 6) {
        case 0: Polygon(c.dc, points, 5); break;
        case 1: Polyline(c.dc, points, 5); break;
        case 2: Rectangle(c.dc, points[0].x, points[0].y, points[1].x, points[1].y); break;
        case 3: Ellipse(c.dc, points[0].x, points[0].y, points[1].x, points[1].y); break;
        case 4:
          MoveToEx(c.dc, points[0].x, points[0].y, nullptr);
          LineTo(c.dc, points[1].x, points[1].y);
          break;
        // PatBlt takes a width and height instead of a second corner, so the second point also
        // supplies negative and huge sizes.
        default: PatBlt(c.dc, points[0].x, points[0].y, points[1].x, points[1].y, DSTINVERT);
      }
    }
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        if (x < 5 || x >= 27 || y < 4 || y >= 20) {
          ASSERT_EQ(c.At(x, y), 0u) << bpp << " bpp at " << x << "," << y;
        }
      }
    }
    // Without this, a clip that kept everything out would pass the loop above.
    int changed = 0;
    for (uint32_t v : c.Pixels()) changed += v != 0;
    EXPECT_GT(changed, 0) << bpp;
  }
}

// A wide polyline on a small surface is the part of it a larger surface
// shows there, however its discs and bands fall beside or across the edges.
TEST(Draw, WideLinesOnASmallerSurfaceAreACropOfTheWholeLine) {
  const std::vector<POINT> line = {{-30, 10}, {20, 70}, {70, 5}, {95, 60}, {50, 95}, {3000, 40}};
  auto draw = [&](const Canvas& c, int left, int top) {
    // Clearing comes before the origin moves, because the fill would move with it and miss part of
    // the surface.
    Clear(c, Grey(255));
    // The negated offset puts the drawing's point (left, top) at pixel (0,0) of this canvas.
    SetViewportOrgEx(c.dc, -left, -top, nullptr);
    for (int width : {2, 5, 8}) {
      const SelectedPen pen = SelectPen(c, CreatePen(PS_SOLID, width, Grey(width * 20)));
      Polyline(c.dc, line.data(), static_cast<int>(line.size()));
    }
  };
  ExpectEveryCropMatches(draw, 40);
}
