// The style-1 renderer through a recording canvas: the calls it makes for
// each kind of shape, and the pixels of the unit picture where they are exact.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/recording.h>
#include <gdi/scoped.h>

#include "default_note_font.h"
#include "render_test_blocks.h"
#include "style1_renderer.h"

namespace fenric_vector {

namespace {

// A synthetic symbol sheet: transparent, with cell n (for the cells used
// here) filled with index n + 20 and each shield block with its own index.
SymbolSheets TestSheets() {
  const HBITMAP symbols = Section(768, 624, 8, kTransparentIndex);
  IndexedPixels sheet = IndexedPixelsOf(symbols);
  auto fill = [&](int cell, int size, uint8_t index) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) *sheet.At(cell % 16 * 48 + x, cell / 16 * 48 + y) = index;
    }
  };
  fill(5, 48, 25);
  fill(175, 48, 30);
  for (int cell : {176, 178, 180, 182}) fill(cell, 96, static_cast<uint8_t>(cell - 100));
  return SymbolSheets{symbols, Section(768, 624, 1, 0xFF)};
}

class Style1RendererTest : public ::testing::Test {
 protected:
  Style1RendererTest() : renderer_(TestSheets(), CreateRecordingDC()) {
    for (size_t i = 0; i < palette_.size(); ++i) palette_[i] = RGB(static_cast<BYTE>(i), 100, 50);  // all distinct
    palette_[7] = RGB(255, 255, 255);
    palette_[197] = RGB(255, 255, 255);
    palette_[8] = RGB(200, 190, 180);
    EXPECT_EQ(renderer_.SetColorTable(palette_.data(), 256), S_OK);
  }

  UnitDisplayList List(BlockWriter& shapes, BlockWriter& labels) {
    UnitDisplayList list;
    list.shapes = shapes.bytes.data();
    list.shapes_size = static_cast<int32_t>(shapes.bytes.size());
    list.labels = labels.bytes.data();
    list.labels_size = static_cast<int32_t>(labels.bytes.size());
    list.magnification = 1;
    return list;
  }

  // Renders `shapes` (and `labels`) at `real_scale` and returns the canvas calls.
  std::vector<RecordedCall> Render(BlockWriter& shapes, BlockWriter& labels, LONG real_scale, bool city = false) {
    shapes.Mark(kShapeEnd);
    labels.Mark(kLabelEnd);
    const UnitDisplayList list = List(shapes, labels);
    ClearRecordedCalls(renderer_.canvas_dc());
    renderer_.Begin(target_dc_.get(), real_scale, city);
    renderer_.DrawShapes(list, 0, 0);
    renderer_.DrawLabels(list, 0, 0);
    renderer_.End();
    return GetRecordedCalls(renderer_.canvas_dc());
  }
  std::vector<RecordedCall> RenderShapes(BlockWriter& shapes, LONG real_scale, bool city = false) {
    BlockWriter labels;
    return Render(shapes, labels, real_scale, city);
  }

  // Output pixel (x, y) from the top, as a COLORREF.
  COLORREF PictureAt(int x, int y) const { return PixelAt(target_.get(), x, y); }
  uint8_t CanvasAt(int x, int y) const {
    return *IndexedPixelsOf(GetCurrentObject(renderer_.canvas_dc(), OBJ_BITMAP)).At(x, y);
  }

  gdi::ScopedObject target_{Section(320, 240, 24, 0)};
  gdi::ScopedDC target_dc_{CreateCompatibleDC(0)};
  gdi::ScopedSelection target_selected_{target_dc_.get(), target_.get()};
  std::vector<COLORREF> palette_ = std::vector<COLORREF>(256);
  Style1UnitRenderer renderer_;
};

TEST_F(Style1RendererTest, BackgroundByDataKindAndMagnification) {
  BlockWriter shapes;
  auto calls = Named(RenderShapes(shapes, 25000), "FillRect");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<int32_t>{0, 0, 960, 720}));
  for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 7}}) EXPECT_EQ(PictureAt(x, y), palette_[8]);

  ASSERT_TRUE(renderer_.decoder().coords().SelectMagnification(4));
  BlockWriter city;
  calls = Named(RenderShapes(city, 3125, true), "FillRect");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<int32_t>{0, 0, 3840, 2880}));
  EXPECT_EQ(PictureAt(5, 5), palette_[71]);
}

TEST_F(Style1RendererTest, GroupEndingInACasedRoadIsDrawnTwice) {
  BlockWriter shapes;
  const std::vector<POINT> road = {{10, 300}, {900, 300}};
  shapes.Polygon(0x45, 1, 20, palette_[20], {{100, 100}, {200, 100}, {200, 200}, {100, 100}}, {1, 0, 0, 1});
  shapes.Polyline(0x11, 1, 41, 2, 0, palette_[41], 1, road);  // table A, wide: cased
  shapes.Mark(kShapeGroupEnd);
  shapes.Polygon(0x46, 1, 21, palette_[21], {{300, 100}, {400, 100}, {400, 200}, {300, 100}}, {1, 0, 0, 1});
  shapes.Mark(kShapeGroupEnd);
  const auto calls = RenderShapes(shapes, 25000);  // scale index 5: 34 / 20 tenths for a wide road

  const auto polygons = Named(calls, "Polygon");
  ASSERT_EQ(polygons.size(), 3u);  // the first group twice, the second once
  EXPECT_EQ(polygons[0].state.brush.lbColor, palette_[20]);
  EXPECT_EQ(polygons[1].state.brush.lbColor, palette_[20]);
  EXPECT_EQ(polygons[2].state.brush.lbColor, palette_[21]);
  for (const auto& p : polygons) EXPECT_EQ(p.state.pen.lopnStyle, static_cast<UINT>(PS_NULL));

  std::vector<std::pair<LONG, COLORREF>> roads;
  for (const auto& c : Named(calls, "Polyline")) {
    if (c.points.size() == 2 && c.points[0].x == 10) roads.emplace_back(c.state.pen.lopnWidth.x, c.state.pen.lopnColor);
  }
  EXPECT_EQ(roads, (std::vector<std::pair<LONG, COLORREF>>{{10, palette_[139]}, {6, palette_[41]}}));
  // The road's own colour lies on top, its casing shows at both sides.
  EXPECT_EQ(CanvasAt(500, 300), 41);
  EXPECT_EQ(CanvasAt(500, 296), 139);
  EXPECT_EQ(CanvasAt(500, 290), 8);
}

TEST_F(Style1RendererTest, RoadsWithoutARowOrAColumnAreNotDrawn) {
  struct Case {
    uint8_t code;
    LONG real_scale;
    bool drawn;
  };
  for (const Case& c : std::vector<Case>{{0x03, 50000, true},
                                         {0x03, 100000, false},  // bits 3 and 4 stop at index 6
                                         {0x06, 12500, true},
                                         {0x06, 25000, false},
                                         {0x07, 781, false},       // no row
                                         {0x00, 12345, false}}) {  // scale index -1
    BlockWriter shapes;
    shapes.Polyline(c.code, 1, 40, 1, 0, palette_[40], 1, {{10, 10}, {500, 10}});
    shapes.Mark(kShapeGroupEnd);
    const auto calls = RenderShapes(shapes, c.real_scale);
    EXPECT_EQ(Named(calls, "Polyline").size(), c.drawn ? 2u : 0u) << int{c.code} << " at " << c.real_scale;
  }
}

TEST_F(Style1RendererTest, PlainAndDashedLines) {
  BlockWriter shapes;
  shapes.Polyline(0x28, 1, 79, 1, 1, palette_[79], 0, {{0, 10}, {30, 10}});  // table B, patterned, class 79
  shapes.Polyline(0x21, 1, 35, 1, 0, palette_[35], 0, {{0, 50}, {30, 50}});
  shapes.Polyline(0x21, 0, 0, 0, 0, 0, 0, {{0, 60}, {30, 60}});  // continuation: the first part's pen
  shapes.Mark(kShapeGroupEnd);
  const auto calls = RenderShapes(shapes, 25000);
  // Each line call as "function width class [x,y]".
  auto class_of = [&](COLORREF color) { return color == palette_[79] ? 79 : color == palette_[35] ? 35 : -1; };
  std::vector<std::string> sequence;
  for (const auto& c : calls) {
    if (c.function != "MoveToEx" && c.function != "LineTo" && c.function != "Polyline") continue;
    std::string line = c.function + " " + std::to_string(c.state.pen.lopnWidth.x) + " " +
                       std::to_string(class_of(c.state.pen.lopnColor));
    if (c.function != "Polyline") line += " " + std::to_string(c.args[0]) + "," + std::to_string(c.args[1]);
    sequence.push_back(line);
  }
  EXPECT_EQ(sequence, (std::vector<std::string>{"MoveToEx 2 79 0,10", "LineTo 2 79 6,10", "MoveToEx 2 79 13,10",
                                                "LineTo 2 79 20,10", "Polyline 3 35", "Polyline 3 35"}));
}

TEST_F(Style1RendererTest, PolygonOutlinesFillsAndHatching) {
  const std::vector<POINT> cut = {{-30, 100}, {100, 100}, {100, 200}, {-30, 200}, {-30, 100}};  // crosses the west edge
  struct Case {
    uint8_t object_class;
    bool outlined;
  };
  for (const Case& c : std::vector<Case>{{20, true}, {16, true}, {15, false}, {85, false}, {98, true}}) {
    BlockWriter shapes;
    shapes.Polygon(0x40, 1, c.object_class, palette_[c.object_class], cut, {1, 0, 0, 0, 1});
    shapes.Mark(kShapeGroupEnd);
    const auto calls = RenderShapes(shapes, 3125);
    const auto outlines = Named(calls, "Polyline");
    if (!c.outlined) {
      EXPECT_TRUE(outlines.empty()) << int{c.object_class};
      continue;
    }
    ASSERT_EQ(outlines.size(), 1u) << int{c.object_class};
    ASSERT_EQ(outlines[0].points.size(), 4u);  // not back along x = -30
    EXPECT_EQ(outlines[0].points[3].x, -30);
    EXPECT_EQ(outlines[0].points[3].y, 200);
    EXPECT_EQ(outlines[0].state.pen.lopnWidth.x, 2);
    EXPECT_EQ(outlines[0].state.pen.lopnColor, palette_[137]);  // scale index 2
    const auto polygon = Named(calls, "Polygon").at(0);
    if (c.object_class == 98) {
      EXPECT_EQ(polygon.state.brush.lbStyle, BS_HATCHED);
      EXPECT_EQ(polygon.state.brush.lbHatch, static_cast<uint64_t>(HS_CROSS));
      EXPECT_EQ(polygon.state.bk_mode, TRANSPARENT);
    } else {
      EXPECT_EQ(polygon.state.brush.lbStyle, BS_SOLID);
      EXPECT_EQ(polygon.state.bk_mode, OPAQUE);
    }
  }
}

TEST_F(Style1RendererTest, DrawnColoursLandOnTheirLowestIndexAndReduceExactly) {
  // Entries 7 and 197 are both white: drawn white is index 7, so a white
  // polygon is pure white in the picture, not a mixed block.
  palette_[30] = RGB(255, 255, 255);
  renderer_.SetColorTable(palette_.data(), 256);
  BlockWriter shapes;
  shapes.Polygon(0x40, 1, 15, palette_[30], {{30, 30}, {90, 30}, {90, 90}, {30, 90}, {30, 30}}, {1, 0, 0, 0, 1});
  shapes.Mark(kShapeGroupEnd);
  RenderShapes(shapes, 25000);
  EXPECT_EQ(CanvasAt(31, 31), 7);
  EXPECT_EQ(PictureAt(15, 15), RGB(255, 255, 255));
  // The polygon's edges fall on the 3 x 3 grid: right and bottom edges are left out.
  EXPECT_EQ(PictureAt(29, 29), RGB(255, 255, 255));
  EXPECT_EQ(PictureAt(30, 30), palette_[8]);
  EXPECT_EQ(PictureAt(9, 9), palette_[8]);
}

TEST_F(Style1RendererTest, MarksAndShieldBlocksFromTheSheet) {
  BlockWriter shapes;
  BlockWriter labels;
  labels.Mark(100, 100, 5);    // cell 5 at ((100 - 24) / 3) * 3 = 75: output 25 .. 40
  labels.Mark(150, 10, 175);   // cut off at the top edge
  labels.Mark(200, 200, 176);  // no mark has code 176 or more: skipped
  labels.Shield(600, 400, 0, 7);
  labels.Shield(600, 600, 0, 123);
  labels.Shield(800, 400, 2, 42);
  labels.Shield(800, 600, 0, 1234);  // more than three digits: the three-digit block
  Render(shapes, labels, 25000);
  EXPECT_EQ(PictureAt(25, 25), palette_[25]);
  EXPECT_EQ(PictureAt(40, 40), palette_[25]);
  EXPECT_EQ(PictureAt(24, 30), palette_[8]);
  EXPECT_EQ(PictureAt(41, 30), palette_[8]);
  EXPECT_EQ(PictureAt(48, 0), palette_[30]);
  EXPECT_EQ(PictureAt(48, 11), palette_[30]);  // (10 - 24) / 3 * 3 = -12: canvas rows up to 35
  EXPECT_EQ(PictureAt(48, 12), palette_[8]);
  EXPECT_EQ(PictureAt(66, 66), palette_[8]);
  // Shield blocks: 96 x 96 canvas pixels centred on the point (corners away from the digits).
  EXPECT_EQ(PictureAt(186, 119), palette_[76]);  // one digit, kind 0: cell 176
  EXPECT_EQ(PictureAt(186, 186), palette_[78]);  // three digits: cell 178
  EXPECT_EQ(PictureAt(252, 119), palette_[80]);  // kind 2: cell 180
  EXPECT_EQ(PictureAt(252, 186), palette_[78]);  // 1234: cell 178
  EXPECT_EQ(PictureAt(183, 119), palette_[8]);   // x - 48 = 552: output 184 is its first column
  EXPECT_EQ(PictureAt(184, 119), palette_[76]);
}

TEST_F(Style1RendererTest, TextFontsColoursAndShieldDigits) {
  const LOGFONT gothic = DefaultNoteFont();
  renderer_.SetNoteFont(0, &gothic);
  LOGFONT mincho = gothic;
  mincho.lfWeight = 700;
  renderer_.SetNoteFont(1, &mincho);

  const std::string a = "\x82\xa0";  // "あ"
  BlockWriter shapes;
  BlockWriter labels;
  labels.Text(0x80, 1, palette_[47], 36, a, {100, 100});
  labels.Text(0x80, 0, 0, 36, a, {200, 100});             // same font, colour of the first part
  labels.Text(0x81, 1, palette_[48], 36, a, {300, 100});  // slot 1
  labels.Text(0x85, 1, palette_[49], 30, a, {400, 100});  // slot 5 has no font: slot 0's
  labels.Shield(600, 400, 0, 7);
  labels.Shield(600, 600, 1, 1234);
  const auto calls = Render(shapes, labels, 25000);

  std::vector<HFONT> fonts;
  std::vector<COLORREF> colours;
  std::vector<std::vector<int32_t>> boxes;
  for (const auto& c : calls) {
    if (c.function != "DrawText") continue;
    fonts.push_back(c.state.font);
    colours.push_back(c.state.text_color);
    boxes.push_back(c.args);
    EXPECT_EQ(c.state.bk_mode, TRANSPARENT);
  }
  ASSERT_EQ(fonts.size(), 6u);
  // A font is made only when size, direction or slot change; note fonts are gone after End.
  EXPECT_EQ(fonts[0], fonts[1]);
  EXPECT_NE(fonts[2], fonts[1]);
  EXPECT_NE(fonts[3], fonts[2]);
  EXPECT_EQ(GetObjectType(fonts[0]), 0u);
  EXPECT_EQ(colours,
            (std::vector<COLORREF>{palette_[47], palette_[47], palette_[48], palette_[49], palette_[7], palette_[7]}));
  // The shield font is kept.
  EXPECT_EQ(fonts[4], fonts[5]);
  LOGFONT shield{};
  ASSERT_EQ(GetObject(fonts[4], sizeof shield, &shield), static_cast<int>(sizeof shield));
  EXPECT_EQ(shield.lfHeight, -42);
  EXPECT_EQ(shield.lfWidth, -15);
  EXPECT_EQ(shield.lfWeight, 700);
  EXPECT_EQ(shield.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(std::u16string(shield.lfFaceName), u"ＭＳ ゴシック");
  const int32_t shield_flags = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  EXPECT_EQ(boxes[4], (std::vector<int32_t>{552, 370, 649, 429, shield_flags}));
  EXPECT_EQ(boxes[5], (std::vector<int32_t>{456, 570, 745, 629, shield_flags}));  // four digits, three-digit box
  // The digit lands on the canvas as palette index 7.
  int digit_pixels = 0;
  for (int y = 370; y < 429; ++y) {
    for (int x = 552; x < 649; ++x) digit_pixels += CanvasAt(x, y) == 7;
  }
  EXPECT_GT(digit_pixels, 100);
}

// A canvas DC as it was made holds the stock font; End leaves it, and the
// stock pen and brush, selected again, and the canvas logged putting each back.
TEST_F(Style1RendererTest, EndPutsBackWhatTheUnitReplaced) {
  const LOGFONT gothic = DefaultNoteFont();
  renderer_.SetNoteFont(0, &gothic);
  const HDC canvas = renderer_.canvas_dc();
  const HGDIOBJ stock_font = GetStockObject(SYSTEM_FONT);
  ASSERT_EQ(GetCurrentObject(canvas, OBJ_FONT), stock_font);
  BlockWriter shapes, labels;
  shapes.Polygon(0x41, 1, 30, palette_[30], {{10, 10}, {40, 10}, {40, 40}, {10, 10}}, {1, 0, 0, 1});
  shapes.Polyline(0x09, 1, 41, 1, 1, palette_[41], 0, {{0, 0}, {50, 50}});
  labels.Text(0x80, 1, palette_[47], 36, "\x82\xa0", {100, 100});
  labels.Shield(600, 400, 0, 7);
  const auto calls = Render(shapes, labels, 25000);
  EXPECT_EQ(GetCurrentObject(canvas, OBJ_FONT), stock_font);
  EXPECT_EQ(GetCurrentObject(canvas, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(canvas, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  int32_t last_font = 0;
  for (const auto& c : Named(calls, "SelectObject")) {
    if (c.args[0] == static_cast<int32_t>(OBJ_FONT)) last_font = c.args[1];
  }
  EXPECT_EQ(last_font, static_cast<int32_t>(stock_font));
}

}  // namespace

}  // namespace fenric_vector
