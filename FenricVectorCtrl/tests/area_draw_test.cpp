// Areas drawn into a device context: the grid of units over a view, the
// prefetch of their data through a loader that answers inside its call, and
// the drawing on a recording DC.
#include <gtest/gtest.h>

#include <automation/bstr.h>
#include <gdi/dc.h>
#include <gdi/recording.h>
#include <gdi/resource.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "area_grid.h"
#include "fake_loader.h"
#include "unit_address.h"
#include "unit_body_builder.h"
#include "unit_scramble_constants.h"
#include "vector_access_ctrl.h"

// Beside the platform's type, so that lookup finds it.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace fenric_vector {
namespace {

// The map service's scrambling (see vector_object_test.cpp).
std::vector<uint8_t> Scrambled(std::vector<uint8_t> plain) {
  plain.resize(std::max<size_t>(plain.size(), 16), 0);
  for (size_t i = 0; i < kUnitScrambleHeaderTable.size(); ++i) plain[i] ^= kUnitScrambleHeaderTable[i];
  const uint8_t keys[4] = {plain[3], plain[2], plain[1], plain[0]};
  for (size_t pass = 0; pass < kUnitScramblePasses.size(); ++pass) {
    const size_t step = keys[pass] % kUnitScramblePasses[pass].modulus + kUnitScramblePasses[pass].offset;
    for (size_t pos = 4; pos < plain.size(); pos += step) plain[pos] ^= static_cast<uint8_t>(step);
  }
  return plain;
}

// Position units of a unit code.
constexpr int32_t Lon(int32_t x) { return x * 900; }
constexpr int32_t Lat(int32_t y) { return y * 600; }

TEST(AreaGrid, UnitsTileTheViewAroundTheCentreUnit) {
  struct Case {
    const char* name;
    int32_t west, south, east, north, scale;
    RECT view;
    int32_t width, height, columns, rows;
  };
  const int32_t x = 0x1A800 + 0x4000, y = 0x4400 + 0x1000;
  const Case cases[] = {
      // Three units of 1:25,000 across, the centre of the middle one in the view's middle.
      {"3 x 3 at 1:25,000",
       Lon(x - 32),
       Lat(y - 32),
       Lon(x + 64),
       Lat(y + 64),
       25000,
       {0, 0, 960, 720},
       320,
       240,
       3,
       3},
      // The centre on a unit corner: two units each side of it.
      {"4 x 2 at 1:6,250",
       Lon(x) - 14400,
       Lat(y + 8) - 4800,
       Lon(x) + 14400,
       Lat(y + 8) + 4800,
       6250,
       {100, 50, 1380, 530},
       320,
       240,
       4,
       2},
      // A view at an offset, units not a whole number of pixels: part units at the edges.
      {"offset view",
       Lon(x) + 5000,
       Lat(y) + 7000,
       Lon(x) + 95000,
       Lat(y) + 62000,
       25000,
       {37, 11, 1037, 711},
       320,
       244,
       4,
       4},
  };
  for (const Case& c : cases) {
    const std::optional<AreaGrid> grid = ComputeAreaGrid(c.west, c.south, c.east, c.north, c.scale, c.view);
    ASSERT_TRUE(grid) << c.name;
    EXPECT_EQ(grid->width, c.width) << c.name;
    EXPECT_EQ(grid->height, c.height) << c.name;
    EXPECT_EQ(grid->columns(), c.columns) << c.name;
    EXPECT_EQ(grid->rows(), c.rows) << c.name;
    // Neighbours share their edges, and the outer cells reach the view's edges.
    for (int32_t i = 0; i < grid->cell_count(); ++i) {
      const POINT cell = grid->Cell(i);
      const RECT r = grid->CellRect(cell.x, cell.y);
      const RECT east = grid->CellRect(cell.x + static_cast<int32_t>(grid->unit_size), cell.y);
      const RECT north = grid->CellRect(cell.x, cell.y + static_cast<int32_t>(grid->unit_size));
      EXPECT_EQ(east.left, r.right) << c.name;
      EXPECT_EQ(north.bottom, r.top) << c.name;
      EXPECT_LT(r.left, c.view.right) << c.name;
      EXPECT_GT(r.right, c.view.left) << c.name;
      EXPECT_LT(r.top, c.view.bottom) << c.name;
      EXPECT_GT(r.bottom, c.view.top) << c.name;
    }
    const RECT south_west = grid->CellRect(grid->west_x, grid->south_y);
    const RECT north_east = grid->CellRect(grid->east_x, grid->north_y);
    EXPECT_LE(south_west.left, c.view.left) << c.name;
    EXPECT_GE(south_west.bottom, c.view.bottom) << c.name;
    EXPECT_GE(north_east.right, c.view.right) << c.name;
    EXPECT_LE(north_east.top, c.view.top) << c.name;
  }
  // At 1:6,250 the data of 1:12,500 covers 2 x 2 cells, drawn from its own top-left.
  const auto grid = ComputeAreaGrid(Lon(x) - 14400, Lat(y + 8) - 4800, Lon(x) + 14400, Lat(y + 8) + 4800, 6250,
                                    RECT{0, 0, 1280, 480});
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->double_size);
  EXPECT_EQ(grid->data_scale, 12500);
  for (int32_t cx : {x - 16, x - 8}) {
    for (int32_t cy : {y, y + 8}) {
      EXPECT_TRUE((grid->KeyOf(cx, cy) == AreaKey{true, x - 16, y, 12500}));
      const POINT origin = grid->DataUnitOrigin(cx, cy);
      EXPECT_EQ(origin.x, 0);
      EXPECT_EQ(origin.y, 0);
    }
  }
  // Nothing to draw: inverted or empty areas and views, unknown scales.
  const RECT view{0, 0, 100, 100};
  EXPECT_FALSE(ComputeAreaGrid(Lon(x), Lat(y), Lon(x), Lat(y) + 10, 25000, view));
  EXPECT_FALSE(ComputeAreaGrid(Lon(x), Lat(y) + 10, Lon(x) + 10, Lat(y), 25000, view));
  EXPECT_FALSE(ComputeAreaGrid(Lon(x), Lat(y), Lon(x) + 10, Lat(y) + 10, 30000, view));
  EXPECT_FALSE(ComputeAreaGrid(Lon(x), Lat(y), Lon(x) + 10, Lat(y) + 10, 25000, RECT{0, 0, 0, 100}));
  EXPECT_FALSE(ComputeAreaGrid(Lon(x), Lat(y), Lon(x) + 900000000, Lat(y) + 10, 25000, view));  // under a pixel
}

class RecordingProgress : public com::Object<IVectorAreaDrawCallback> {
 public:
  std::vector<std::pair<LONG, LONG>> calls;
  HRESULT OnProgress(LONG done, LONG total) override {
    calls.emplace_back(done, total);
    return S_OK;
  }
};

constexpr char kMapUrl[] = "http://127.0.0.1/GetDisp.cgi?";

// A 1:6,250 area of 4 x 2 cells: two 1:12,500 data units side by side, of
// which the server has only the western one (a polygon over the whole unit
// and a label "AB" in its middle).
class AreaDrawTest : public ::testing::Test {
 protected:
  static constexpr int32_t kX = 0x1A800 + 0x4000;
  static constexpr int32_t kY = 0x4400 + 0x1000 + 8;
  static constexpr LONG kWest = Lon(kX) - 14400, kSouth = Lat(kY) - 4800;
  static constexpr LONG kEast = Lon(kX) + 14400, kNorth = Lat(kY) + 4800;

  void SetUp() override {
    object_ = com::Make<VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
    ASSERT_EQ(object_->SetSite(loader_.Get()), S_OK);
    ASSERT_EQ(object_->put_MapURL(automation::Bstr::FromUtf8(kMapUrl).Get()), S_OK);
    loader_->replies[WestUrl()] = FakeReply{
        200,
        Scrambled(UnitBody({{{0x40, {0x82, 0, 0, 255, 0, 255, 255, 0, 255}}, {0x80, {0xA1, 128, 128, 'A', 'B'}}}})),
        false, false};
  }

  static std::string WestUrl() { return kMapUrl + automation::Bstr(UnitUrl(u"", false, kX - 16, kY - 8, 4)).ToUtf8(); }

  HRESULT Prefetch(RecordingProgress* progress, LONG* result, RECT view = RECT{0, 0, 1280, 480}) {
    return object_->PrefetchArea(kWest, kSouth, kEast, kNorth, 6250, &view, 10000, progress, result);
  }

  // The calls of a drawing on a recording DC (with a page selected) to one
  // function, or all for "".
  std::vector<RecordedCall> Draw(const char* function, RECT view = RECT{0, 0, 1280, 480}) {
    HDC dc = CreateRecordingDC();
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof info.bmiHeader, 1280, 480, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const gdi::ScopedObject page(CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const gdi::ScopedSelection selected(dc, page.get());
    draw_result_ = object_->DrawArea(static_cast<LONG>(dc), kWest, kSouth, kEast, kNorth, 6250, &view);
    std::vector<RecordedCall> calls;
    saves_ = 0;
    for (const RecordedCall& call : GetRecordedCalls(dc)) {
      if (call.function == "SaveDC") ++saves_;
      if (call.function == "RestoreDC") --saves_;
      if (*function == 0 || call.function == function) calls.push_back(call);
    }
    final_clip_ = GetRecordedCalls(dc).empty() ? false : GetRecordedCalls(dc).back().state.clipped;
    DeleteDC(dc);
    return calls;
  }

  com::ComPtr<VectorAccessCtrl> object_;
  com::ComPtr<FakeLoader> loader_ = com::Make<FakeLoader>();
  HRESULT draw_result_ = E_FAIL;
  int saves_ = 0;
  bool final_clip_ = true;
};

TEST_F(AreaDrawTest, PrefetchAsksForEachDataUnitUntilItHasItAndReportsEveryCell) {
  auto progress = com::Make<RecordingProgress>();
  LONG result = -1;
  ASSERT_EQ(Prefetch(progress.Get(), &result), S_OK);
  EXPECT_EQ(result, 0);
  std::vector<std::pair<LONG, LONG>> expected{{0, 8}};
  for (LONG done = 1; done <= 8; ++done) expected.emplace_back(done, 8);
  EXPECT_EQ(progress->calls, expected);
  // The western data unit once for its four cells; the missing one five
  // times for each of its cells.
  std::map<std::string, int> asked;
  for (const std::string& url : loader_->urls()) ++asked[url];
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[WestUrl()], 1);
  EXPECT_EQ(loader_->urls().size(), 21u);
}

TEST_F(AreaDrawTest, InvalidAreasFetchAndDrawNothing) {
  LONG result = 0;
  EXPECT_EQ(Prefetch(nullptr, &result, RECT{0, 0, 0, 480}), E_INVALIDARG);
  EXPECT_NE(result, 0);
  EXPECT_EQ(Prefetch(nullptr, nullptr), E_POINTER);
  EXPECT_TRUE(loader_->urls().empty());
  ASSERT_EQ(Prefetch(nullptr, &result), S_OK);
  EXPECT_TRUE(Draw("Polygon", RECT{10, 10, 10, 10}).empty());
  EXPECT_EQ(draw_result_, E_INVALIDARG);
  // The prefetched data stay for a valid drawing.
  EXPECT_EQ(Draw("Polygon").size(), 4u);
}

// Each cell of the data unit draws its shapes clipped to itself, from the
// data unit's top-left; the label is drawn once, clipped by the view only;
// the DC is left as it was, and a second drawing has nothing to draw.
TEST_F(AreaDrawTest, CellsClipTheirDataUnitAndLabelsAreDrawnOnce) {
  for (LONG style : {0, 1}) {
    SCOPED_TRACE(style);
    object_->put_MapStyle(style);
    LONG result = -1;
    ASSERT_EQ(Prefetch(nullptr, &result), S_OK);
    const std::vector<RecordedCall> polygons = Draw("Polygon");
    EXPECT_EQ(draw_result_, S_OK);
    EXPECT_EQ(saves_, 0);
    EXPECT_FALSE(final_clip_);
    std::vector<RECT> clips;
    for (const RecordedCall& call : polygons) {
      EXPECT_EQ(call.state.viewport_org.x, 0);
      EXPECT_EQ(call.state.viewport_org.y, 0);
      ASSERT_EQ(call.state.clip.size(), 1u);
      if (clips.empty() || !(clips.back() == call.state.clip[0])) clips.push_back(call.state.clip[0]);
      // The polygon covers the whole data unit: 640 x 480 device pixels.
      EXPECT_EQ(call.points, (std::vector<POINT>{{0, 480}, {640, 480}, {640, 0}, {0, 0}, {0, 480}}));
    }
    EXPECT_EQ(clips,
              (std::vector<RECT>{{0, 240, 320, 480}, {320, 240, 640, 480}, {0, 0, 320, 240}, {320, 0, 640, 240}}));
    const std::vector<RecordedCall> texts = Draw("DrawText");
    EXPECT_TRUE(texts.empty()) << "a second drawing without a prefetch";
    ASSERT_EQ(Prefetch(nullptr, &result), S_OK);
    const std::vector<RecordedCall> labels = Draw("DrawText");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, u"AB");
    ASSERT_EQ(labels[0].state.clip.size(), 1u);
    EXPECT_TRUE((labels[0].state.clip[0] == RECT{0, 0, 1280, 480}));
  }
}

// At W = 320 (a device pixel for each pixel of a unit picture) symbols and
// dashes keep the unit pictures' sizes: 16 x 16 style-1 marks, 32 x 32
// style-0 marks, dashes of three pixels.
TEST_F(AreaDrawTest, AtTheUnitPicturesSizeSymbolsAndDashesKeepTheirSizes) {
  // A mark in the middle of the data unit, and a dashed line across it.
  loader_->replies[WestUrl()] = FakeReply{
      200, Scrambled(UnitBody({{{0x28, {0x80, 0, 128, 255, 128}}, {0xF0, {0x80 | 64, 64, 5}}}})), false, false};
  struct Case {
    LONG style;
    int side;
  };
  for (const Case& c : {Case{1, 16}, Case{0, 32}}) {
    SCOPED_TRACE(c.style);
    object_->put_MapStyle(c.style);
    LONG result = -1;
    ASSERT_EQ(Prefetch(nullptr, &result), S_OK);
    // The mark at unit (128, 128), device (321, 239), is filled pixel by pixel
    // over a square of the side, each fill reaching one pixel further.
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const RecordedCall& fill : Draw("FillRect")) {
      if (fill.args[2] - fill.args[0] > 2) continue;  // the background
      box = RECT{std::min(box.left, fill.args[0]), std::min(box.top, fill.args[1]), std::max(box.right, fill.args[2]),
                 std::max(box.bottom, fill.args[3])};
    }
    EXPECT_GE(box.left, 321 - c.side / 2);
    EXPECT_GE(box.top, 239 - c.side / 2);
    EXPECT_LE(box.right, 321 - c.side / 2 + c.side + 1);
    EXPECT_LE(box.bottom, 239 - c.side / 2 + c.side + 1);
    EXPECT_GT(box.right - box.left, c.side / 2);
  }
  // Style 1 draws dashes as lines of three pixels, three apart.
  object_->put_MapStyle(1);
  LONG result = -1;
  ASSERT_EQ(Prefetch(nullptr, &result), S_OK);
  // Each dash a move and a line three pixels on (its end not drawn); the next one six further.
  std::vector<std::pair<POINT, POINT>> dashes;
  std::optional<POINT> from;
  for (const RecordedCall& call : Draw("")) {
    if (call.function == "MoveToEx") from = POINT{call.args[0], call.args[1]};
    if (call.function == "LineTo" && from) dashes.emplace_back(*from, POINT{call.args[0], call.args[1]});
  }
  ASSERT_GT(dashes.size(), 50u);
  for (size_t i = 0; i < dashes.size(); ++i) {
    EXPECT_EQ(dashes[i].second.x - dashes[i].first.x, 3) << i;
    EXPECT_EQ(dashes[i].first.y, 239) << i;
    // Each of the four cells draws the whole line, clipped to itself.
    if (i > 0 && dashes[i].first.x > dashes[i - 1].first.x) {
      EXPECT_EQ(dashes[i].first.x - dashes[i - 1].first.x, 6) << i;
    }
  }
}

}  // namespace
}  // namespace fenric_vector
