// The pure pieces of the style-1 renderer: its tables, the dash walk, the
// outline runs, symbol copies and the canvas reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "dash_walker.h"
#include "reduce_canvas.h"
#include "shape_outline.h"
#include "style1_tables.h"
#include "symbol_blit.h"

namespace fenric_vector {

namespace {

TEST(Style1Tables, ScaleIndexesAndCasingColours) {
  const std::vector<std::tuple<int32_t, int, int>> cases = {
      // real scale, scale index, casing palette entry
      {781, 0, 135},      {1562, 1, 135}, {3125, 2, 137},   {6250, 3, 139}, {50000, 6, 139},
      {6400000, 13, 139}, {780, -1, 135}, {25001, -1, 135}, {0, -1, 135},
  };
  for (const auto& [scale, index, casing] : cases) {
    EXPECT_EQ(ScaleIndexOf(scale), index) << scale;
    EXPECT_EQ(CasingColorEntry(ScaleIndexOf(scale)), casing) << scale;
  }
}

TEST(Style1Tables, CasedWidthsInCanvasPixels) {
  struct Case {
    int scale_index, pen_width, casing, inner;
  };
  for (const Case& c :
       std::vector<Case>{{0, 1, 10, 6}, {4, 2, 13, 8}, {5, 1, 6, 3}, {6, 2, 10, 6}, {7, 1, 6, 3}, {13, 2, 6, 3}}) {
    const auto widths = CasedLineWidthsAt(c.scale_index, c.pen_width);
    ASSERT_TRUE(widths) << c.scale_index;
    EXPECT_EQ(CanvasPenWidth(widths->casing), c.casing) << c.scale_index << "/" << c.pen_width;
    EXPECT_EQ(CanvasPenWidth(widths->inner), c.inner) << c.scale_index << "/" << c.pen_width;
  }
  EXPECT_FALSE(CasedLineWidthsAt(-1, 1));
  EXPECT_EQ(CanvasPenWidth(PlainLineWidth(12)), 3);
  EXPECT_EQ(CanvasPenWidth(PlainLineWidth(79)), 2);
}

TEST(Style1Tables, RoadsByCodeAndScale) {
  // Code bits 0-2 -> the largest scale index drawn; 7 has no row: never.
  const std::vector<std::pair<uint8_t, int>> last_scale = {{0, 13}, {1, 13}, {2, 13}, {3, 6},
                                                           {4, 6},  {5, 5},  {6, 4},  {7, -1}};
  for (const auto& [bits, last] : last_scale) {
    for (uint8_t code : {bits, static_cast<uint8_t>(bits | 0x18)}) {
      for (int scale = -1; scale <= 13; ++scale) {
        EXPECT_EQ(RoadDrawnAt(code, scale), scale >= 0 && scale <= last) << int{code} << " at " << scale;
      }
    }
  }
}

// The dash walk stepped pixel by pixel, as the walk is described: the
// counter falls before each step, the pen turns when it passes 0.
std::vector<std::pair<POINT, POINT>> SteppedDashes(const std::vector<POINT>& points) {
  std::vector<std::pair<POINT, POINT>> dashes;
  int counter = 6;
  bool down = true;
  POINT current = points[0];
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    int x = points[k].x, y = points[k].y;
    const int ax = std::abs(points[k + 1].x - x), ay = std::abs(points[k + 1].y - y);
    const int sx = points[k + 1].x < x ? -1 : 1, sy = points[k + 1].y < y ? -1 : 1;
    const bool x_longer = ax > ay;
    const int longer = x_longer ? ax : ay, shorter = x_longer ? ay : ax;
    int error = longer + 1;
    for (int step = 0; step <= longer; ++step) {
      if (--counter < 0) {
        const POINT p{x, y};
        if (down) dashes.emplace_back(current, p);
        current = p;
        counter = 6;
        down = !down;
      }
      error -= shorter + 1;
      if (x_longer)
        x += sx;
      else
        y += sy;
      if (error <= 0) {
        if (x_longer)
          y += sy;
        else
          x += sx;
        error += longer + 1;
      }
    }
  }
  return dashes;
}

std::vector<std::pair<POINT, POINT>> Walked(const std::vector<POINT>& points, const RECT& area) {
  std::vector<std::pair<POINT, POINT>> dashes;
  WalkDashes(points.data(), points.size(), area, [&](POINT a, POINT b) { dashes.emplace_back(a, b); });
  return dashes;
}

bool SamePair(const std::pair<POINT, POINT>& a, const std::pair<POINT, POINT>& b) {
  return a.first.x == b.first.x && a.first.y == b.first.y && a.second.x == b.second.x && a.second.y == b.second.y;
}

TEST(DashWalker, SevenStepDashesAcrossVertices) {
  // 31 steps: the pen turns before steps 6, 13, 20, 27; then the vertical
  // segment goes on from the second dash's gap.
  const std::vector<POINT> line = {{0, 10}, {30, 10}, {30, 20}};
  const std::vector<std::pair<POINT, POINT>> expected = {
      {{0, 10}, {6, 10}}, {{13, 10}, {20, 10}}, {{27, 10}, {30, 13}}};
  const auto dashes = Walked(line, RECT{-1000, -1000, 1000, 1000});
  ASSERT_EQ(dashes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(SamePair(dashes[i], expected[i])) << i;
  // The last dash, open at the end of the line, is not drawn; a single point draws nothing.
  EXPECT_TRUE(Walked({{0, 0}, {12, 0}}, RECT{-10, -10, 100, 100}).size() == 1);
  EXPECT_TRUE(Walked({{5, 5}}, RECT{-10, -10, 100, 100}).empty());
}

TEST(DashWalker, MatchesThePixelWalkAndKeepsPhaseOverFarSegments) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> near(-200, 1200);
  std::uniform_int_distribution<int> far(-40000, 40000);
  const RECT area{0, 0, 960, 720};
  for (int round = 0; round < 300; ++round) {
    std::vector<POINT> line;
    const int count = 2 + round % 9;
    for (int i = 0; i < count; ++i) {
      line.push_back(i % 3 == 2 ? POINT{far(random), far(random)} : POINT{near(random), near(random)});
    }
    const auto stepped = SteppedDashes(line);
    // With an area that holds everything, every dash comes out.
    const auto all = Walked(line, RECT{-50000, -50000, 50000, 50000});
    ASSERT_EQ(all.size(), stepped.size()) << round;
    for (size_t i = 0; i < all.size(); ++i) ASSERT_TRUE(SamePair(all[i], stepped[i])) << round << " dash " << i;
    // With the canvas, exactly the dashes not beyond one of its edges.
    std::vector<std::pair<POINT, POINT>> visible;
    auto code = [&](POINT p) {
      return (p.x < area.left) | (p.x >= area.right) << 1 | (p.y < area.top) << 2 | (p.y >= area.bottom) << 3;
    };
    for (const auto& d : stepped) {
      if ((code(d.first) & code(d.second)) == 0) visible.push_back(d);
    }
    const auto clipped = Walked(line, area);
    ASSERT_EQ(clipped.size(), visible.size()) << round;
    for (size_t i = 0; i < visible.size(); ++i) ASSERT_TRUE(SamePair(clipped[i], visible[i])) << round;
  }
}

std::vector<std::pair<size_t, size_t>> FlaggedRuns(const std::vector<uint8_t>& flags) {
  std::vector<std::pair<size_t, size_t>> runs;
  ForEachFlaggedRun(flags.data(), flags.size(), [&](size_t a, size_t b) { runs.emplace_back(a, b); });
  return runs;
}

TEST(ShapeOutline, RunsBetweenFlaggedVertices) {
  using Runs = std::vector<std::pair<size_t, size_t>>;
  // A plain ring: only the closing point and point 0 are flagged.
  EXPECT_EQ(FlaggedRuns({1, 0, 0, 0, 1}), (Runs{{0, 4}}));
  // A ring with a hole joined by a bridge 2-3 / 6-7: the bridge edges are not
  // outlined and each run starts where the last one ended.
  EXPECT_EQ(FlaggedRuns({1, 0, 1, 1, 0, 0, 1, 1, 0, 1}), (Runs{{0, 2}, {3, 6}, {7, 9}}));
  // Points after the last flagged vertex are not outlined.
  EXPECT_EQ(FlaggedRuns({1, 0, 1, 0, 0}), (Runs{{0, 2}}));
}

TEST(ShapeOutline, SegmentsAlongOrBeyondACanvasEdgeAreLeftOut) {
  using Runs = std::vector<std::pair<size_t, size_t>>;
  auto runs = [](const std::vector<POINT>& points) {
    Runs out;
    ForEachCanvasRun(points.data(), points.size(), 960, 720, [&](size_t a, size_t b) { out.emplace_back(a, b); });
    return out;
  };
  // A square cut by the west edge: the cut edge along x = 0 is left out.
  EXPECT_EQ(runs({{0, 100}, {100, 100}, {100, 200}, {0, 200}, {0, 100}}), (Runs{{0, 3}}));
  // Wholly inside: one run.
  EXPECT_EQ(runs({{10, 10}, {20, 10}, {20, 20}, {10, 10}}), (Runs{{0, 3}}));
  // From beyond the north edge to beyond the east edge crosses the canvas: drawn.
  EXPECT_EQ(runs({{500, -5}, {1000, 300}, {1000, 400}, {500, 400}}), (Runs{{0, 1}, {2, 3}}));
}

struct Bitmap8 {
  std::vector<uint8_t> bytes;
  IndexedPixels pixels;
  Bitmap8(int width, int height, uint8_t fill) {
    const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    bytes.assign(stride * height, fill);
    pixels = IndexedPixels{bytes.data(), width, height, stride};
  }
};

TEST(SymbolBlit, CopiesIndexesLeavesTransparentAndClipsBothSides) {
  Bitmap8 sheet(96, 48, kTransparentIndex);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) *sheet.pixels.At(x, y) = (x + y) % 2 ? 200 : kTransparentIndex;
  }
  Bitmap8 canvas(60, 40, 9);
  // Half off the top-left corner: the source start moves with the cut.
  BlitSymbol(canvas.pixels, sheet.pixels, -10, -20, 48, 48, 0, 0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool covered = x < 38 && y < 28;
      const uint8_t expected = covered && (x + 10 + y + 20) % 2 ? 200 : 9;
      ASSERT_EQ(*canvas.pixels.At(x, y), expected) << x << "," << y;
    }
  }
  // A source rectangle reaching past the sheet copies only what the sheet holds.
  Bitmap8 other(60, 40, 9);
  BlitSymbol(other.pixels, sheet.pixels, 0, 0, 48, 48, 60, 20);
  int copied = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) copied += *other.pixels.At(x, y) != 9;
  }
  EXPECT_EQ(copied, 0);  // columns 60-95 of the sheet are transparent
  BlitSymbol(other.pixels, sheet.pixels, 58, 38, 48, 48, 0, 0);
  EXPECT_EQ(*other.pixels.At(58, 39), 200);  // (0, 1) of the sheet
  EXPECT_EQ(*other.pixels.At(59, 39), 9);    // (1, 1) is transparent

  // Every index but the transparent one is copied as it is.
  Bitmap8 ramp(256, 1, 0);
  for (int x = 0; x < 256; ++x) *ramp.pixels.At(x, 0) = static_cast<uint8_t>(x);
  Bitmap8 row(256, 1, 9);
  BlitSymbol(row.pixels, ramp.pixels, 0, 0, 256, 1, 0, 0);
  for (int x = 0; x < 256; ++x) ASSERT_EQ(*row.pixels.At(x, 0), x == kTransparentIndex ? 9 : x) << x;
}

TEST(ReduceCanvas, UniformBlocksAreExactAndMixedBlocksSumEightEighths) {
  std::vector<COLORREF> palette(256, 0);
  palette[7] = 0xFFFFFF;
  palette[197] = 0xFFFFFF;
  palette[40] = 0x7034D0;
  ReductionTables tables;
  tables.Build(palette.data());
  // Four output pixels (one group) by one row: 12 x 3 canvas pixels.
  Bitmap8 canvas(12, 3, 7);
  std::vector<uint8_t> out(12, 0);
  auto reduce = [&] { tables.Reduce(canvas.bytes.data(), canvas.pixels.stride, out.data(), out.size(), 4, 1); };
  auto pixel = [&](int c) { return std::tuple<int, int, int>(out[3 * c], out[3 * c + 1], out[3 * c + 2]); };
  reduce();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(pixel(c), std::make_tuple(255, 255, 255)) << c;

  // Block 0: black top-right pixel (left out); block 1: black elsewhere;
  // block 2: white of another index beside white; block 3: one colour.
  *canvas.pixels.At(2, 0) = 0;
  *canvas.pixels.At(4, 2) = 0;
  *canvas.pixels.At(7, 1) = 197;
  for (int y = 0; y < 3; ++y) {
    for (int x = 9; x < 12; ++x) *canvas.pixels.At(x, y) = 40;
  }
  reduce();
  EXPECT_EQ(pixel(0), std::make_tuple(248, 248, 248));
  EXPECT_EQ(pixel(1), std::make_tuple(217, 217, 217));
  EXPECT_EQ(pixel(2), std::make_tuple(248, 248, 248));
  EXPECT_EQ(pixel(3), std::make_tuple(0x70, 0x34, 0xD0));  // blue, green, red
}

// Patches of one index with stray pixels, on widths that are no multiple of
// the groups the reduction checks at once, against the rule worked out block
// by block.
TEST(ReduceCanvas, AnyMixOfUniformAndMixedBlocksFollowsTheRule) {
  std::vector<COLORREF> palette(256);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<COLORREF>(i * 0x010305 + 0x203040) & 0xFFFFFF;
  ReductionTables tables;
  tables.Build(palette.data());
  struct Layout {
    int width;
    int height;
    int patch_width;  // canvas pixels
    uint32_t stray_one_in;
  };
  for (const Layout& k : {Layout{23, 4, 20, 31}, Layout{45, 5, 50, 97}}) {
    Bitmap8 canvas(3 * k.width, 3 * k.height, 0);
    std::mt19937 random(7);
    for (int y = 0; y < 3 * k.height; ++y) {
      for (int x = 0; x < 3 * k.width; ++x) {
        *canvas.pixels.At(x, y) = random() % k.stray_one_in == 0 ? static_cast<uint8_t>(random())
                                                                 : static_cast<uint8_t>(x / k.patch_width * 40);
      }
    }
    std::vector<uint8_t> out(3 * k.width * k.height);
    tables.Reduce(canvas.bytes.data(), canvas.pixels.stride, out.data(), 3 * k.width, k.width, k.height);
    for (int r = 0; r < k.height; ++r) {
      for (int c = 0; c < k.width; ++c) {
        // Memory rows are bottom-up: block row r's top canvas row is 3r + 2.
        std::vector<uint8_t> block;
        for (int dy = 0; dy < 3; ++dy) {
          for (int dx = 0; dx < 3; ++dx)
            block.push_back(canvas.bytes[(3 * r + dy) * canvas.pixels.stride + 3 * c + dx]);
        }
        const bool uniform = std::count(block.begin(), block.end(), block[0]) == 9;
        for (int channel = 0; channel < 3; ++channel) {
          const int shift = 16 - 8 * channel;  // blue, green, red
          int want = 0;
          if (uniform) {
            want = palette[block[0]] >> shift & 0xFF;
          } else {
            for (int i = 0; i < 8; ++i) want += (palette[block[i]] >> shift & 0xFF) >> 3;  // block[8] is the top right
          }
          ASSERT_EQ(out[3 * (r * k.width + c) + channel], want)
              << "pixel " << c << "," << r << " channel " << channel << " of width " << k.width;
        }
      }
    }
  }
}

}  // namespace

}  // namespace fenric_vector
