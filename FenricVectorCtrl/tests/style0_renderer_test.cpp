// The style-0 renderer on a recording DC that holds the unit's 24-bit picture:
// the calls it makes for each kind of record, the exact pixels of the
// background, building shadows and icons, and where it puts labels beside the
// style-1 renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/icon.h>
#include <gdi/recording.h>
#include <gdi/scoped.h>

#include "render_test_blocks.h"
#include "style0_renderer.h"
#include "style1_renderer.h"
#include "unit_body_builder.h"

namespace fenric_vector {

namespace {

// The three channels differ, so a swap of red and blue would show in the pixel checks.
constexpr COLORREF kIconColor = RGB(10, 200, 30);

// A synthetic icon sheet: black, with the inner 16 x 16 of every cell in
// kIconColor and opaque in the mask; the rest of the mask is transparent.
IconSheets TestSheets() {
  // 512 x 352 holds 16 by 11 cells of 32 pixels, which makes icons 0 to 175.
  const HBITMAP icons = Section(512, 352, 24, 0);
  const HBITMAP mask = Section(512, 352, 1, 0xFF);
  {
    const gdi::ScopedDC dc(CreateCompatibleDC(0));
    const gdi::ScopedSelection selected(dc.get(), mask);
    // Section() leaves the colour table black throughout, so the mask's two values would look
    // alike. The table can only be set through a DC that holds the bitmap.
    const RGBQUAD black_white[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    SetDIBColorTable(dc.get(), 0, 2, black_white);
  }
  DIBSECTION colour{};
  DIBSECTION bits{};
  GetObject(icons, sizeof colour, &colour);
  GetObject(mask, sizeof bits, &bits);
  for (int y = 0; y < 352; ++y) {
    // Within a cell, rows and columns 8 to 23 are painted; the tests check pixels on both sides of
    // that edge.
    if (y % 32 < 8 || y % 32 >= 24) continue;
    auto* colour_row = static_cast<uint8_t*>(colour.dsBm.bmBits) + colour.dsBm.bmWidthBytes * (351 - y);
    auto* mask_row = static_cast<uint8_t*>(bits.dsBm.bmBits) + bits.dsBm.bmWidthBytes * (351 - y);
    for (int x = 0; x < 512; ++x) {
      if (x % 32 < 8 || x % 32 >= 24) continue;
      // A COLORREF has red in its lowest byte while the bitmap stores blue first, so the bytes
      // written are 30, 200, 10.
      colour_row[3 * x] = static_cast<uint8_t>(kIconColor >> 16);
      colour_row[3 * x + 1] = static_cast<uint8_t>(kIconColor >> 8);
      colour_row[3 * x + 2] = static_cast<uint8_t>(kIconColor);
      // The leftmost pixel is the highest bit: x = 8 clears 0x80 in byte 1. A clear bit makes the
      // pixel opaque.
      mask_row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
  }
  return IconSheets{icons, mask};
}

// POINT has no equality operator. Passing both ends makes lists of different lengths unequal
// instead of reading past the shorter one.
bool SamePoints(const std::vector<POINT>& a, const std::vector<POINT>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; });
}

class Style0RendererTest : public ::testing::Test {
 protected:
  Style0RendererTest() : renderer_(TestSheets()) {
    // Each entry has its own red value, so a wrong index gives a wrong colour. Entries 8 and 71
    // are replaced because they are the base and city backgrounds that the tests look for.
    for (size_t i = 0; i < palette_.size(); ++i) palette_[i] = RGB(static_cast<BYTE>(i), 100, 50);
    palette_[8] = RGB(200, 190, 180);
    palette_[71] = RGB(240, 230, 220);
    EXPECT_EQ(renderer_.SetColorTable(palette_.data(), 256), S_OK);
  }

  // With `end` false the unit stays open, so its fonts can still be read.
  std::vector<RecordedCall> Render(BlockWriter& shapes, BlockWriter& labels, bool city = false, int dx = 0, int dy = 0,
                                   bool end = true) {
    // The end marks are added here, so tests leave them out and use fresh writers for each call.
    shapes.Mark(kShapeEnd);
    labels.Mark(kLabelEnd);
    const UnitDisplayList list = DisplayListOf(shapes, labels);
    // Drops what earlier units and the test's own setup logged, so the result holds this unit's
    // calls alone.
    ClearRecordedCalls(dc_.get());
    EXPECT_EQ(renderer_.Begin(dc_.get(), 25000, city), S_OK);
    EXPECT_EQ(renderer_.DrawShapes(list, dx, dy), S_OK);
    EXPECT_EQ(renderer_.DrawLabels(list, dx, dy), S_OK);
    // A test that passes false has to call renderer_.End() itself once it has read the fonts.
    if (end) {
      EXPECT_EQ(renderer_.End(), S_OK);
    }
    return GetRecordedCalls(dc_.get());
  }
  // The empty shape block still goes through DrawShapes, so the background is there for pixel
  // checks.
  std::vector<RecordedCall> RenderLabels(BlockWriter& labels, bool end = true) {
    BlockWriter shapes;
    return Render(shapes, labels, false, 0, 0, end);
  }

  COLORREF PictureAt(int x, int y) const { return PixelAt(target_.get(), x, y); }

  // Works only while the font exists; for a deleted one the zeroed LOGFONT comes back.
  static LOGFONT FontOf(HFONT font) {
    LOGFONT logfont{};
    GetObject(font, sizeof logfont, &logfont);
    return logfont;
  }

  // Before the renderer, so that it ends an open unit on a live DC.
  gdi::ScopedObject target_{Section(320, 240, 24, 0)};
  gdi::ScopedDC dc_{CreateRecordingDC()};
  // Members are destroyed in reverse order: the renderer first, then the palette it was given,
  // this selection, the DC and last the bitmap. Moving one changes what is still alive when the
  // renderer goes.
  gdi::ScopedSelection target_selected_{dc_.get(), target_.get()};
  std::vector<COLORREF> palette_ = std::vector<COLORREF>(256);
  Style0UnitRenderer renderer_;
};

// The first point is repeated at the end, as the block writer expects, so there are five points
// and five flags.
const std::vector<POINT> kSquare = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
const std::vector<uint8_t> kNoFlags(5, 0);

TEST_F(Style0RendererTest, BackgroundFillsTheUnitInBaseOrCityColour) {
  for (const bool city : {false, true}) {
    BlockWriter shapes, labels;
    // The offset must show in the viewport origin, while the rectangle itself stays at 0, 0, 320,
    // 240.
    const auto fills = Named(Render(shapes, labels, city, 320, -240), "FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].args, (std::vector<int32_t>{0, 0, 320, 240}));
    EXPECT_EQ(fills[0].state.viewport_org.x, 320);
    EXPECT_EQ(fills[0].state.viewport_org.y, -240);
    // Drawn again without an offset, because at (320, -240) the fill falls wholly outside the
    // bitmap and leaves no pixel to check. New writers are needed as the first two already have
    // their end marks.
    BlockWriter shapes2, labels2;
    Render(shapes2, labels2, city);
    EXPECT_EQ(PictureAt(0, 0), palette_[city ? 71 : 8]);
    EXPECT_EQ(PictureAt(319, 239), palette_[city ? 71 : 8]);
  }
}

TEST_F(Style0RendererTest, BuildingsCastAOnePixelShadowToTheLowerRight) {
  const COLORREF fill = RGB(90, 80, 70);
  BlockWriter shapes, labels;
  shapes.Polygon(0x40 | 19, 1, 30, fill, kSquare, kNoFlags);
  const auto polygons = Named(Render(shapes, labels), "Polygon");
  // The order matters: the black shadow comes first, moved by (1, 1), and the fill then covers all
  // of it but the right and lower rim.
  ASSERT_EQ(polygons.size(), 2u);
  EXPECT_EQ(polygons[0].state.brush.lbColor, RGB(0, 0, 0));
  EXPECT_EQ(polygons[0].state.viewport_org.x, 1);
  EXPECT_EQ(polygons[0].state.viewport_org.y, 1);
  EXPECT_EQ(polygons[1].state.brush.lbColor, fill);
  EXPECT_EQ(polygons[1].state.viewport_org.x, 0);
  for (const auto& p : polygons) {
    // With no outline the fill stops one pixel short of the right and lower edges, which leaves
    // the shadow visible there.
    EXPECT_EQ(p.state.pen.lopnStyle, static_cast<UINT>(PS_NULL));
    EXPECT_TRUE(SamePoints(p.points, kSquare));
  }
  // Interior 10..29; the shadow adds column 30 and row 30 from 11 on.
  EXPECT_EQ(PictureAt(29, 29), fill);
  EXPECT_EQ(PictureAt(30, 30), RGB(0, 0, 0));
  EXPECT_EQ(PictureAt(30, 11), RGB(0, 0, 0));
  // The shadow is moved, not enlarged, so the corners at the upper right and lower left keep the
  // background.
  EXPECT_EQ(PictureAt(30, 10), palette_[8]);
  EXPECT_EQ(PictureAt(10, 30), palette_[8]);
}

TEST_F(Style0RendererTest, ShadowOnlyForBuildingCodes) {
  struct Case {
    uint8_t code;
    size_t polygons;
  };
  // Codes 19 and 27 cast a shadow while 18 and 28, just outside them, don't; 39 does and 40
  // doesn't. Two polygons mean a shadow and a fill, one a fill alone.
  for (const Case c : {Case{0x40 | 18, 1}, Case{0x40 | 19, 2}, Case{0x40 | 27, 2}, Case{0x40 | 28, 1},
                       Case{0x40 | 39, 2}, Case{0x40 | 40, 1}}) {
    BlockWriter shapes, labels;
    shapes.Polygon(c.code, 1, 30, RGB(1, 2, 3), kSquare, kNoFlags);
    // Printed as an int, since a uint8_t would come out as a character.
    EXPECT_EQ(Named(Render(shapes, labels), "Polygon").size(), c.polygons) << int{c.code};
  }
}

TEST_F(Style0RendererTest, PolygonsOfOneFillShareABrushAndEveryUnitMakesItsFirst) {
  BlockWriter shapes, labels;
  shapes.Polygon(0x41, 1, 30, RGB(255, 255, 255), kSquare, kNoFlags);
  shapes.Polygon(0x41, 1, 30, RGB(255, 255, 255), kSquare, kNoFlags);
  // The group ends between the second and third polygon, so the change of brush is checked across
  // that mark.
  shapes.Mark(kShapeGroupEnd);
  shapes.Polygon(0x41, 1, 30, RGB(5, 5, 5), kSquare, kNoFlags);
  // A DC whose selected brush is not white (the caller's): the first white
  // polygon must still be white.
  const gdi::ScopedObject callers(CreateSolidBrush(RGB(1, 1, 1)));
  // Selected before Render clears the log, so this selection isn't among those counted below.
  const gdi::ScopedSelection callers_selected(dc_.get(), callers.get());
  const auto calls = Render(shapes, labels);
  const auto polygons = Named(calls, "Polygon");
  ASSERT_EQ(polygons.size(), 3u);
  EXPECT_EQ(polygons[0].state.brush.lbColor, RGB(255, 255, 255));
  EXPECT_EQ(polygons[1].state.brush.lbColor, RGB(255, 255, 255));
  EXPECT_EQ(polygons[2].state.brush.lbColor, RGB(5, 5, 5));
  size_t brush_selections = 0;
  // A logged SelectObject has the object's type as its first argument and the handle as its
  // second; each brush adds one to the count.
  for (const auto& c : Named(calls, "SelectObject")) brush_selections += c.args[0] == static_cast<int32_t>(OBJ_BRUSH);
  // Made and selected twice, the first replaced once, the caller's put back at End.
  EXPECT_EQ(brush_selections, 4u);
  // The renderer must give the caller's brush back, not merely drop its own.
  EXPECT_EQ(GetCurrentObject(dc_.get(), OBJ_BRUSH), callers.get());
}

TEST_F(Style0RendererTest, PolylinesUseSolidPensOfTheirWidth) {
  BlockWriter shapes, labels;
  const std::vector<POINT> line = {{0, 50}, {100, 50}, {100, 80}};
  shapes.Polyline(0x10, 1, 40, 2, 1, RGB(9, 8, 7), 1, line);  // patterned and cased: neither matters here
  // This part has `first` 0 and a zero width and colour. Were those used, the second polyline
  // would be black instead of repeating the pen of width 2.
  shapes.Polyline(0x10, 0, 0, 0, 0, 0, 0, line);              // a later part keeps the pen
  const std::vector<POINT> other = {{0, 150}, {100, 150}};
  shapes.Polyline(0x01, 1, 41, 1, 0, RGB(1, 2, 3), 0, other);
  const auto polylines = Named(Render(shapes, labels), "Polyline");
  ASSERT_EQ(polylines.size(), 3u);
  // The expected pen for each call in turn: the first two share one, and the third record, with
  // `first` set, brings its own.
  const int widths[] = {2, 2, 1};
  const COLORREF colours[] = {RGB(9, 8, 7), RGB(9, 8, 7), RGB(1, 2, 3)};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(SamePoints(polylines[i].points, i < 2 ? line : other));
    EXPECT_EQ(polylines[i].state.pen.lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(polylines[i].state.pen.lopnWidth.x, widths[i]);
    EXPECT_EQ(polylines[i].state.pen.lopnColor, colours[i]);
  }
  EXPECT_EQ(PictureAt(50, 50), RGB(9, 8, 7));
}

TEST_F(Style0RendererTest, TruncatedShapeBlockDrawsWhatFitsAndStops) {
  BlockWriter shapes, labels;
  shapes.Polygon(0x41, 1, 30, RGB(5, 5, 5), kSquare, kNoFlags);
  shapes.Polygon(0x41, 1, 30, RGB(6, 6, 6), kSquare, kNoFlags);
  // The last eight bytes are the second polygon's flags, five padded to eight. Its header and
  // points are still whole, but the record now runs past the end of the block, so it must not be
  // drawn.
  shapes.bytes.resize(shapes.bytes.size() - 8);
  // Filled by hand because Render would append end marks, and this block must simply stop.
  UnitDisplayList list;
  list.shapes = shapes.bytes.data();
  list.shapes_size = static_cast<int32_t>(shapes.bytes.size());
  ClearRecordedCalls(dc_.get());
  renderer_.Begin(dc_.get(), 25000, false);
  renderer_.DrawShapes(list, 0, 0);
  renderer_.End();
  EXPECT_EQ(Named(GetRecordedCalls(dc_.get()), "Polygon").size(), 1u);
}

TEST_F(Style0RendererTest, TextUsesTheSlotFontAtCharSizeAndRemembersItsColour) {
  BlockWriter labels;
  // 0x82 0xA0 is one character in Shift-JIS, so this label has two characters in four bytes. The
  // expected string below is the same text in UTF-16.
  labels.Text(0x02, 1, RGB(20, 30, 40), 12, "\x82\xa0\x82\xa0", {100, 100});
  labels.Text(0x02, 1, RGB(20, 30, 40), 16, "\x82\xa0", {100, 150});
  // The unit stays open because the second font is read further down and End would release it.
  const auto texts = Named(RenderLabels(labels, false), "DrawText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].state.text_color, RGB(20, 30, 40));
  EXPECT_EQ(texts[0].state.bk_mode, TRANSPARENT);
  // A new size makes a new font (the first is deleted by then).
  EXPECT_NE(texts[0].state.font, texts[1].state.font);
  // GetObjectType returns 0 for a handle that no longer names an object, which shows that the
  // first font was deleted when the size changed.
  EXPECT_EQ(GetObjectType(texts[0].state.font), 0u);
  const LOGFONT font = FontOf(texts[1].state.font);
  EXPECT_EQ(font.lfHeight, 16);
  EXPECT_EQ(font.lfWeight, 200);
  EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"ＭＳ ゴシック");
  // Closes the unit left open above; the recorded calls are copies and can still be checked.
  renderer_.End();
  // Centred one-line text of two characters at h = 12: left = 100 - 6 - 6.
  EXPECT_EQ(texts[0].args, (std::vector<int32_t>{88, 94, 88 + 48, 106, DT_SINGLELINE | DT_NOCLIP}));
  EXPECT_EQ(texts[0].text, u"ああ");
}

TEST_F(Style0RendererTest, CalloutLeaderIsOnePixelWide) {
  BlockWriter labels;
  labels.Text(0x08, 1, RGB(20, 30, 40), 12, "\x82\xa0\x82\xa0", {100, 100});
  // The writer makes only labels without an anchor, so its first record is read out, given an
  // anchor 40 below the text and copied back over the same bytes.
  LabelTextRecord record = ReadRecord<LabelTextRecord>(labels.bytes.data(), 0);
  record.no_anchor = 0;
  record.anchor_x = 100;
  record.anchor_y = 140;
  std::memcpy(labels.bytes.data(), &record, sizeof record);
  const auto lines = Named(RenderLabels(labels), "LineTo");
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    EXPECT_EQ(l.state.pen.lopnWidth.x, 1);
    // The leader has a colour of its own and doesn't take the label's (20, 30, 40).
    EXPECT_EQ(l.state.pen.lopnColor, RGB(192, 0, 0));
  }
}

TEST_F(Style0RendererTest, MarksAreIconsCentredOnTheirPoint) {
  BlockWriter labels;
  labels.Mark(100, 60, 7);
  // The highest icon number, placed so that the icon starts at (-14, -13): one that is partly
  // outside the picture is still drawn.
  labels.Mark(2, 3, 175);
  labels.Mark(150, 60, 176);  // no icon: skipped
  const auto icons = Named(RenderLabels(labels), "DrawIcon");
  ASSERT_EQ(icons.size(), 2u);
  // The corner is the point less half an icon: 100 - 16 = 84 and 60 - 16 = 44. The third argument
  // is the icon's handle.
  EXPECT_EQ(icons[0].args, (std::vector<int32_t>{84, 44, static_cast<int32_t>(renderer_.icon(7))}));
  EXPECT_EQ(icons[1].args, (std::vector<int32_t>{-14, -13, static_cast<int32_t>(renderer_.icon(175))}));
  // The opaque middle of the icon is its colour; the transparent rim keeps the background.
  EXPECT_EQ(PictureAt(84 + 8, 44 + 8), kIconColor);
  EXPECT_EQ(PictureAt(84 + 23, 44 + 23), kIconColor);
  // Offset 7 is the last column before the opaque middle and 24 the first row and column after it,
  // so a shift of one pixel would fail here or above.
  EXPECT_EQ(PictureAt(84 + 7, 44 + 8), palette_[8]);
  EXPECT_EQ(PictureAt(84 + 24, 44 + 24), palette_[8]);
}

TEST_F(Style0RendererTest, ShieldsPickTheirIconAndDrawWhiteDigits) {
  struct Case {
    uint8_t kind;
    uint16_t number;
    int icon;
    std::u16string digits;
    int half;
  };
  // For kind 0, one or two digits take icon 2 and longer numbers icon 3. Half the text box grows
  // by 16 a digit but stops at 48, so 1234 gets the same box as 120.
  for (const Case& c : {Case{0, 5, 2, u"5", 16}, Case{0, 42, 2, u"42", 32}, Case{0, 120, 3, u"120", 48},
                        Case{2, 120, 5, u"120", 48}, Case{1, 7, 4, u"7", 16}, Case{0, 1234, 3, u"1234", 48}}) {
    BlockWriter labels;
    labels.Shield(100, 80, c.kind, c.number);
    // An ordinary label after the shield, to show that the shield's white text and small font
    // don't carry over.
    labels.Text(0x02, 1, RGB(20, 30, 40), 12, "\x82\xa0", {100, 150});
    // Left open so that both fonts can be read; End at the foot of the loop closes the unit before
    // the next case begins.
    const auto calls = RenderLabels(labels, false);
    const auto icons = Named(calls, "DrawIcon");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].args, (std::vector<int32_t>{84, 64, static_cast<int32_t>(renderer_.icon(c.icon))})) << c.number;
    const auto texts = Named(calls, "DrawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, c.digits);
    // For 42 the half width is 32, so the box runs from 100 - 32 = 68 to 101 + 32 = 133.
    EXPECT_EQ(texts[0].args,
              (std::vector<int32_t>{100 - c.half, 70, 101 + c.half, 89, DT_SINGLELINE | DT_VCENTER | DT_CENTER}));
    EXPECT_EQ(texts[0].state.text_color, RGB(255, 255, 255));
    EXPECT_EQ(FontOf(texts[0].state.font).lfHeight, 10);
    // The label after it has its own colour and font again.
    EXPECT_EQ(texts[1].state.text_color, RGB(20, 30, 40));
    EXPECT_EQ(FontOf(texts[1].state.font).lfHeight, 12);
    renderer_.End();
  }
}

// Both on a DC as it was made (holding the stock font) and on one where the
// caller selected a font of its own.
TEST_F(Style0RendererTest, EndPutsBackWhatTheUnitReplaced) {
  LOGFONT callers_font{};
  callers_font.lfHeight = -20;
  const gdi::ScopedObject callers(CreateFontIndirect(&callers_font));
  for (const HGDIOBJ font : {GetStockObject(SYSTEM_FONT), callers.get()}) {
    const gdi::ScopedSelection selected(dc_.get(), font);
    // Noted before the unit begins, as these are the objects End has to put back.
    const HGDIOBJ pen = GetCurrentObject(dc_.get(), OBJ_PEN);
    const HGDIOBJ brush = GetCurrentObject(dc_.get(), OBJ_BRUSH);
    BlockWriter shapes, labels;
    shapes.Polygon(0x41, 1, 30, RGB(5, 5, 5), kSquare, kNoFlags);
    shapes.Polyline(0x01, 1, 41, 1, 0, RGB(1, 2, 3), 0, {{0, 0}, {5, 5}});
    labels.Text(0x02, 1, RGB(20, 30, 40), 12, "\x82\xa0", {100, 150});
    labels.Shield(100, 80, 0, 42);
    const auto calls = Render(shapes, labels);
    EXPECT_EQ(GetCurrentObject(dc_.get(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc_.get(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc_.get(), OBJ_FONT), font);
    // The renderer deletes fonts it made itself; the caller's must still exist after the unit.
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    // The last font selection the DC logged put the font back.
    const auto selections = Named(calls, "SelectObject");
    // Searches backwards, so the first match is the last font selected on the DC.
    const auto last_font = std::find_if(selections.rbegin(), selections.rend(), [](const RecordedCall& c) {
      return c.args[0] == static_cast<int32_t>(OBJ_FONT);
    });
    // Stops the test here if no font was ever selected, since the iterator couldn't be read below.
    ASSERT_NE(last_font, selections.rend());
    EXPECT_EQ(last_font->args[1], static_cast<int32_t>(font));
  }
}

TEST(Style0RendererSheets, AllIconsAreCutFromTheComponentResources) {
  Style0UnitRenderer renderer(LoadIconSheets(ResourceModuleAt(VECTOR_RESOURCES_DIR)));
  for (int n = 0; n < Style0UnitRenderer::kIconCount; ++n) {
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(renderer.icon(n), &info)) << n;
    // GetIconInfo hands out copies of both bitmaps that the caller must delete; the scoped objects
    // do it for each icon.
    const gdi::ScopedObject mask_copy(info.hbmMask);
    const gdi::ScopedObject colour_copy(info.hbmColor);
    // An icon's hot spot is its centre, 16 of 32.
    EXPECT_EQ(info.xHotspot, 16u);
    EXPECT_EQ(info.yHotspot, 16u);
    BITMAP mask{};
    GetObject(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 32);
    // A colour icon's mask is as high as the icon; a height of 64 would mean a black-and-white
    // icon, whose mask holds two halves.
    EXPECT_EQ(mask.bmHeight, 32);
  }
}

}  // namespace

// The component's own sheets, read back bit by bit: an icon drawn by a mark
// shows its colour where its mask is clear and leaves the background where
// it is set.
TEST(Style0RendererSheets, MarksShowTheirSheetCellExactly) {
  const HINSTANCE resources = ResourceModuleAt(VECTOR_RESOURCES_DIR);
  Style0UnitRenderer renderer(LoadIconSheets(resources));
  // An all-white palette makes the background white, which is the colour expected below wherever
  // the mask is set.
  std::vector<COLORREF> palette(256, RGB(255, 255, 255));
  renderer.SetColorTable(palette.data(), 256);
  const gdi::ScopedObject picture(Section(320, 240, 24, 0));
  const gdi::ScopedDC target(CreateCompatibleDC(0));
  const gdi::ScopedSelection picture_selected(target.get(), picture.get());

  // The sheets are loaded a second time as DIB sections, which keep their own depth and let the
  // test read the bits without going through the renderer.
  const gdi::ScopedObject colours(LoadImage(resources, MAKEINTRESOURCE(203), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  const gdi::ScopedObject mask(LoadImage(resources, MAKEINTRESOURCE(204), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  DIBSECTION colour_bits{}, mask_bits{};
  // The full size comes back only for a DIB section, so this also confirms that there are bits to
  // read.
  ASSERT_EQ(GetObject(colours.get(), sizeof colour_bits, &colour_bits), static_cast<int>(sizeof colour_bits));
  ASSERT_EQ(GetObject(mask.get(), sizeof mask_bits, &mask_bits), static_cast<int>(sizeof mask_bits));
  // The lookups below depend on these depths: two colour pixels to a byte and eight mask pixels to
  // a byte.
  ASSERT_EQ(colour_bits.dsBm.bmBitsPixel, 4);
  ASSERT_EQ(mask_bits.dsBm.bmBitsPixel, 1);
  RGBQUAD table[16];
  {
    // A section's colour table can be read only through a DC in which it is selected.
    const gdi::ScopedDC sheet_dc(CreateCompatibleDC(0));
    const gdi::ScopedSelection selected(sheet_dc.get(), colours.get());
    ASSERT_EQ(GetDIBColorTable(sheet_dc.get(), 0, 16, table), 16u);
  }
  // Takes y from the top of a sheet 352 rows high and stored bottom-up, so y = 0 is row 351 in
  // memory.
  auto row = [](const DIBSECTION& d, int y) {
    return static_cast<const uint8_t*>(d.dsBm.bmBits) + static_cast<size_t>(d.dsBm.bmWidthBytes) * (351 - y);
  };

  // The first and the last cell, one more in the first row, and 17, which lies in the second row
  // and so depends on the division by 16.
  for (const uint16_t code : {0, 2, 17, 175}) {
    BlockWriter shapes, labels;
    labels.Mark(100, 80, code);
    shapes.Mark(kShapeEnd);
    labels.Mark(kLabelEnd);
    const UnitDisplayList list = DisplayListOf(shapes, labels);
    // Drawing the whole unit again paints the background over the icon of the code before.
    renderer.Begin(target.get(), 25000, false);
    renderer.DrawShapes(list, 0, 0);
    renderer.DrawLabels(list, 0, 0);
    renderer.End();
    size_t shown = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // The sheet has 16 cells to a row: code 175 is column 15, row 10, so its cell starts at
        // (480, 320).
        const int sx = code % 16 * 32 + x;
        const int sy = code / 16 * 32 + y;
        const bool transparent = (row(mask_bits, sy)[sx / 8] >> (7 - sx % 8)) & 1;
        // Of the two pixels in a byte the even column is the high half: x = 0 shifts by 4 and x =
        // 1 by 0.
        const uint8_t index = (row(colour_bits, sy)[sx / 2] >> (sx % 2 ? 0 : 4)) & 0x0F;
        const COLORREF expected =
            transparent ? RGB(255, 255, 255) : RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue);
        // Counts the opaque pixels. A cell without one would match the plain background and prove
        // nothing, so the check after the loops requires at least one.
        shown += !transparent;
        // The mark is at (100, 80), so its icon starts 16 pixels up and left, at (84, 64). ASSERT
        // stops at the first wrong pixel instead of reporting up to 1,024.
        ASSERT_EQ(PixelAt(picture.get(), 84 + x, 64 + y), expected) << code << " at " << x << "," << y;
      }
    }
    EXPECT_GT(shown, 0u) << code;
  }
}

// One unit decoded for each style: the style-1 picture places every shield
// where style 0 does, three times as far from the origin.
TEST(Style0AndStyle1, ShieldsSitAtTheSameSpotScaledByThree) {
  // Both styles decode this same body, so a difference in position comes from the decoder or
  // renderer of a style and not from the data.
  const std::vector<uint8_t> body =
      UnitBody({{{0xF3, {0x0A, 0x14, 175, 0x0B, 0xBF, 0xFF, 0xFF, 0x0C, 0x96, 0x80, 0x07, 0x8D, 0x97, 0x40, 0x63}}}});
  const HINSTANCE resources = ResourceModuleAt(VECTOR_RESOURCES_DIR);
  Style0UnitRenderer plain(LoadIconSheets(resources));
  Style1UnitRenderer fine(LoadSymbolSheets(resources), CreateRecordingDC());
  const gdi::ScopedObject picture(Section(320, 240, 24, 0));
  const gdi::ScopedDC target(CreateRecordingDC());
  const gdi::ScopedSelection picture_selected(target.get(), picture.get());

  // `recorded` is the DC whose log holds the digits. Style 0 draws them on the target itself,
  // while for style 1 they are read from its canvas DC.
  auto digit_centres = [&](UnitDrawer& drawer, int32_t map_style, HDC recorded) {
    // The decoder has to be set to the same style as the drawer, since the two styles use
    // different coordinates. The harness also owns the palette, which lives until this drawing is
    // done.
    DecoderHarness harness(map_style);
    OwnedDisplayList decoded;
    EXPECT_EQ(harness.Decode(body, decoded), S_OK);
    drawer.SetColorTable(harness.palette.data(), 256);
    ClearRecordedCalls(recorded);
    drawer.Begin(target.get(), 25000, false);
    drawer.DrawLabels(decoded.list, 0, 0);
    drawer.End();
    std::vector<POINT> centres;
    // For a box of 68, 70, 133, 89 this gives (68 + 133) / 2 = 100 and (70 + 89 + 1) / 2 = 80, the
    // point the shield was placed at.
    for (const auto& c : Named(GetRecordedCalls(recorded), "DrawText")) {
      // Every digit box spans x - a ... x + a + 1 and y - b ... y + b - 1.
      centres.push_back(POINT{(c.args[0] + c.args[2]) / 2, (c.args[1] + c.args[3] + 1) / 2});
    }
    return centres;
  };
  const std::vector<POINT> style0 = digit_centres(plain, 0, target.get());
  const std::vector<POINT> style1 = digit_centres(fine, 1, fine.canvas_dc());
  ASSERT_EQ(style0.size(), 3u);
  // Equal counts are required before the loop, which uses one index for both lists.
  ASSERT_EQ(style1.size(), style0.size());
  for (size_t i = 0; i < style0.size(); ++i) {
    // Whole style-0 pixels can't hold thirds: 302 / 3 cut to 100 gives 300 again, so a distance of
    // 2 is allowed.
    EXPECT_NEAR(style1[i].x, 3 * style0[i].x, 2) << i;
    EXPECT_NEAR(style1[i].y, 3 * style0[i].y, 2) << i;
  }
}

}  // namespace fenric_vector
