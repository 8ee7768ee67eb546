// The rasteriser against an independent renderer: ImageMagick draws the same
// polygons and lines, and the pictures are compared through PPM files.
// ImageMagick puts pixel centres on integer coordinates, as we sample, but
// grows a filled shape by half a pixel; so polygons and wide lines are drawn 16 times larger
// (where that half pixel is 1/32 of ours), antialiased, cut at half coverage
// and sampled back at our sample points. Pixels may then differ only where
// the sample point lies within a tenth of a pixel of an edge.
#include "support.h"

#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

using namespace gdi_test;

namespace {

const char kConvert[] = "/usr/bin/convert";
const char kCompare[] = "/usr/bin/compare";

// A binary PPM (P6) of a 24-bit canvas.
void WritePpm(const Canvas& c, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << c.dib.width << " " << c.dib.height << "\n255\n";
  for (int y = 0; y < c.dib.height; ++y) {
    for (int x = 0; x < c.dib.width; ++x) {
      const uint32_t v = c.At(x, y);
      out.put(static_cast<char>(v >> 16)).put(static_cast<char>(v >> 8)).put(static_cast<char>(v));
    }
  }
}

// The pixels of a P6 file as 0xRRGGBB values; empty when it is not one.
std::vector<uint32_t> ReadPpm(const std::string& data, int width, int height) {
  std::istringstream in(data);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w != width || h != height || max != 255) return {};
  std::vector<uint32_t> out;
  for (int i = 0; i < w * h; ++i) {
    const int r = in.get(), g = in.get(), b = in.get();
    if (!in) return {};
    out.push_back(static_cast<uint32_t>((r << 16) | (g << 8) | b));
  }
  return out;
}

constexpr int kScale = 16;

// ImageMagick's command drawing `mvg` aliased on a width x height canvas.
std::string DrawCommand(int width, int height, const std::string& mvg) {
  std::ostringstream command;
  command << kConvert << " -size " << width << "x" << height << " xc:white +antialias -draw '" << mvg << "' -depth 8";
  return command.str();
}

// ImageMagick's command drawing a shape (given in our pixels) 16 times larger,
// antialiased and cut at half coverage, then sampled at our sample points.
std::string ScaledCommand(int width, int height, const std::string& style, const char* shape,
                          const std::vector<POINT>& points) {
  std::ostringstream command;
  command << kConvert << " -size " << width * kScale << "x" << height * kScale << " xc:white -antialias -draw '"
          << style << " " << shape;
  for (const POINT& p : points) command << " " << p.x * kScale + kScale / 2 << "," << p.y * kScale + kScale / 2;
  command << "' -threshold 50% -filter point -resize " << width << "x" << height << " -depth 8";
  return command.str();
}

std::vector<uint32_t> RunImageMagick(const std::string& command, int width, int height) {
  return ReadPpm(zn_testing::RunCommand(command + " ppm:-"), width, height);
}

// The distance from (x, y) to the nearest edge of the outline through the points.
double DistanceToOutline(const std::vector<POINT>& points, int x, int y, bool closed = true) {
  double best = 1e9;
  for (size_t i = 0; i + (closed ? 0 : 1) < points.size(); ++i) {
    const POINT a = points[i], b = points[(i + 1) % points.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = dx == 0 && dy == 0 ? 0 : ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
  }
  return best;
}

class AgainstImageMagick : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kConvert)) GTEST_SKIP() << "ImageMagick is not installed";
  }
  zn_testing::TempDir dir_;
};

}  // namespace

TEST_F(AgainstImageMagick, PolygonsMatchExceptOnTheirEdges) {
  struct Case {
    const char* name;
    int mode;
    std::vector<POINT> points;
  };
  const Case cases[] = {
      {"triangle", ALTERNATE, {{3, 2}, {57, 11}, {20, 45}}},
      {"star even-odd", ALTERNATE, {{30, 1}, {48, 55}, {2, 21}, {58, 21}, {12, 55}}},
      {"star non-zero", WINDING, {{30, 1}, {48, 55}, {2, 21}, {58, 21}, {12, 55}}},
      {"concave", ALTERNATE, {{1, 1}, {58, 5}, {30, 20}, {55, 50}, {5, 57}, {17, 24}}},
      {"self-crossing", WINDING, {{5, 5}, {55, 50}, {55, 5}, {5, 50}, {30, 58}}},
  };
  for (const Case& k : cases) {
    Canvas c(60, 60, 24);
    RECT all{0, 0, 60, 60};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(c.dc, k.mode);
    Polygon(c.dc, k.points.data(), static_cast<int>(k.points.size()));
    const std::string style =
        std::string("fill black stroke none fill-rule ") + (k.mode == WINDING ? "nonzero" : "evenodd");
    const std::vector<uint32_t> theirs = RunImageMagick(ScaledCommand(60, 60, style, "polygon", k.points), 60, 60);
    ASSERT_EQ(theirs.size(), 3600u) << k.name;
    int differing = 0, filled = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 60; ++x) {
        const bool ours = c.At(x, y) == 0;
        filled += ours;
        if (ours == (theirs[static_cast<size_t>(y) * 60 + static_cast<size_t>(x)] == 0)) continue;
        ++differing;
        EXPECT_LT(DistanceToOutline(k.points, x, y), 0.1) << k.name << ": pixel " << x << "," << y << " differs";
      }
    }
    EXPECT_GT(filled, 300) << k.name;
    // ImageMagick's own count of differing pixels, from the PPM we write, agrees with ours.
    const auto ours_file = dir_.path() / "ours.ppm";
    const auto theirs_file = dir_.path() / "theirs.ppm";
    WritePpm(c, ours_file);
    zn_testing::RunCommand(ScaledCommand(60, 60, style, "polygon", k.points) + " " + theirs_file.string());
    const std::string count = zn_testing::RunCommand(std::string(kCompare) + " -metric AE " + ours_file.string() + " " +
                                                     theirs_file.string() + " null: 2>&1");
    EXPECT_EQ(std::stoi(count), differing) << k.name;
  }
}

TEST_F(AgainstImageMagick, OnePixelLinesFollowTheStrokeOfTheSameLine) {
  // ImageMagick strokes a line one pixel wide, touching one or two pixels per
  // step of the major axis; our line takes exactly one of them at every step
  // and leaves out the end point.
  const std::pair<POINT, POINT> lines[] = {
      {{0, 0}, {37, 0}},  {{2, 3}, {37, 14}},  {{36, 1}, {3, 30}},  {{5, 38}, {15, 2}},
      {{1, 1}, {38, 38}}, {{30, 35}, {2, 33}}, {{20, 0}, {23, 39}},
  };
  for (const auto& [from, to] : lines) {
    Canvas c(40, 40, 24);
    RECT all{0, 0, 40, 40};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    MoveToEx(c.dc, from.x, from.y, nullptr);
    LineTo(c.dc, to.x, to.y);
    std::ostringstream mvg;
    mvg << "fill none stroke black stroke-width 1 line " << from.x << "," << from.y << " " << to.x << "," << to.y;
    const std::vector<uint32_t> theirs = RunImageMagick(DrawCommand(40, 40, mvg.str()), 40, 40);
    ASSERT_EQ(theirs.size(), 1600u);
    const bool x_major = std::abs(to.x - from.x) >= std::abs(to.y - from.y);
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    std::set<std::pair<int, int>> ours;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (c.At(x, y) == 0) ours.insert({x, y});
    EXPECT_EQ(static_cast<int>(ours.size()), steps) << "one pixel a step, the last point left out";
    EXPECT_EQ(ours.count({to.x, to.y}), 0u);
    EXPECT_EQ(ours.count({from.x, from.y}), 1u);
    for (const auto& [x, y] : ours) {
      EXPECT_EQ(theirs[static_cast<size_t>(y * 40 + x)], 0u) << "our pixel " << x << "," << y << " is off their stroke";
      // Along the minor axis, their stroke is at most one pixel away from ours.
      for (int d : {-2, 2}) {
        const int nx = x_major ? x : x + d, ny = x_major ? y + d : y;
        if (nx < 0 || ny < 0 || nx >= 40 || ny >= 40) continue;
        EXPECT_NE(theirs[static_cast<size_t>(ny * 40 + nx)], 0u)
            << "their stroke is two pixels from ours at " << x << "," << y;
      }
    }
  }
}

TEST_F(AgainstImageMagick, WideLinesMatchRoundStrokesExceptOnTheirEdges) {
  // Odd widths: our pen is centred on the pixel the line passes through, as
  // a stroke centred on the line is when pixels are sampled at their centres.
  const std::vector<POINT> path = {{4, 6}, {50, 9}, {20, 30}, {55, 52}, {8, 50}, {9, 20}};
  for (int width : {3, 5, 9}) {
    Canvas c(60, 60, 24);
    Fill(c.dc, 0, 0, 60, 60, RGB(255, 255, 255));
    const gdi::ScopedObject pen(CreatePen(PS_SOLID, width, RGB(0, 0, 0)));
    const gdi::ScopedSelection selected(c.dc, pen.get());
    Polyline(c.dc, path.data(), static_cast<int>(path.size()));
    std::ostringstream style;
    style << "fill none stroke black stroke-width " << width * kScale << " stroke-linecap round stroke-linejoin round";
    const std::vector<uint32_t> theirs = RunImageMagick(ScaledCommand(60, 60, style.str(), "polyline", path), 60, 60);
    ASSERT_EQ(theirs.size(), 3600u);
    int differing = 0, painted = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 60; ++x) {
        const bool ours = c.At(x, y) == 0;
        painted += ours;
        if (ours == (theirs[static_cast<size_t>(y) * 60 + static_cast<size_t>(x)] == 0)) continue;
        ++differing;
        EXPECT_NEAR(DistanceToOutline(path, x, y, false), width / 2.0, 0.1)
            << "width " << width << ": pixel " << x << "," << y << " differs";
      }
    }
    EXPECT_GT(painted, 150 * width) << width;
    EXPECT_LT(differing, painted / 10) << width;
  }
}
