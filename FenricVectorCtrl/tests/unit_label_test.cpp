// Labels, marks and route shields of the unit decoder.
#include <gtest/gtest.h>

#include "unit_body_builder.h"

namespace fenric_vector {

namespace {

// The harness and the pixel table are built anew for each test, so changed widths and hidden
// classes or marks do not carry over.
class UnitLabelTest : public ::testing::Test {
 protected:
  POINT Pixel(int32_t x, int32_t y) { return POINT{coords.X(x), coords.Y(y)}; }

  // Decodes one group of records and returns the label block.
  std::vector<DecodedLabel> Labels(const TestGroup& group, HRESULT expected = S_OK) {
    OwnedDisplayList out;
    EXPECT_EQ(h.Decode(UnitBody({group}), out), expected);
    // After an expected failure there is no block to read, and the caller gets an empty list.
    if (out.list.labels == nullptr) return {};
    return ReadLabels(out.list);
  }
  DecodedText OnlyText(const TestGroup& group) {
    const auto labels = Labels(group);
    EXPECT_EQ(labels.size(), 1u);
    // An empty text is returned unless there is exactly one label and it is a text, so std::get
    // below cannot throw; the count mismatch is reported above.
    if (labels.size() != 1 || !std::holds_alternative<DecodedText>(labels[0])) return {};
    return std::get<DecodedText>(labels[0]);
  }

  DecoderHarness h;
  UnitCoordTable coords{320, 240};
};

TEST_F(UnitLabelTest, PointLabelsCarryTheirPlaceAndText) {
  // Kind 0, size class 1 (factor 10), four bytes with a line feed.
  const DecodedText horizontal = OnlyText({{0x80, {0xA3, 50, 60, 'a', '\n', 'b', 'c'}}});
  const LabelTextRecord& r = horizontal.header;
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.code, 0x80);
  EXPECT_EQ(r.object_class, 47);
  EXPECT_EQ(r.color, PaletteColor(47));
  EXPECT_EQ(r.char_size, 10);
  EXPECT_EQ(r.vertical, 0);
  EXPECT_EQ(r.placement, 2);
  EXPECT_EQ(r.text_length, 4);
  EXPECT_EQ(r.line_break, 1);
  EXPECT_EQ(r.no_anchor, 255);
  EXPECT_EQ(r.anchor_x, 0);
  EXPECT_EQ(r.anchor_y, 0);
  EXPECT_EQ(horizontal.text, "a\nbc");
  EXPECT_EQ(horizontal.points, std::vector<POINT>{Pixel(50, 60)});

  // Kind 1 in slot 1 (class 48), no line feed.
  const DecodedText vertical = OnlyText({{0x91, {0xE1, 50, 60, 'x', 'y'}}});
  EXPECT_EQ(vertical.header.vertical, 1);
  EXPECT_EQ(vertical.header.object_class, 48);
  EXPECT_EQ(vertical.header.line_break, 255);
  EXPECT_EQ(vertical.header.char_size, 16);
}

// A low nibble of 0xF is the longest length a single byte can state: 15 + 1 = 16. For 17, the
// first byte leaves its size bits at zero and holds the high part of the length, so 0x81, 0x60
// reads as 0x10 + 1 = 17.
TEST_F(UnitLabelTest, SixteenBytesFitOneHeaderByteSeventeenNeedTwo) {
  const std::string sixteen(16, 'q'), seventeen(17, 'q');
  std::vector<uint8_t> one = {0xEF, 1, 1};
  one.insert(one.end(), sixteen.begin(), sixteen.end());
  std::vector<uint8_t> two = {0x81, 0x60, 1, 1};  // size class 3 from the second byte
  two.insert(two.end(), seventeen.begin(), seventeen.end());
  const DecodedText a = OnlyText({{0x80, one}});
  const DecodedText b = OnlyText({{0x80, two}});
  EXPECT_EQ(a.text, sixteen);
  EXPECT_EQ(b.text, seventeen);
  EXPECT_EQ(a.header.char_size, 16);
  EXPECT_EQ(b.header.char_size, 16);
}

// The low seven bits of the first place byte are half the y and the next byte is x, so 50, 60 puts
// the anchor at (60, 100). The offsets come next, then the mark code, 0 for none. A positive y
// offset moves the text up, so its pixel sign flips: (100 + 1) x 22 / 10 = 222 becomes -222.
TEST_F(UnitLabelTest, OffsetLabelsStandOffTheirAnchorWithTruncation) {
  h.decoder.SetCharWidth(0, 14);  // S = 10 x 14 / 12 = 11 with size class 1
  struct Case {
    const char* name;
    std::vector<uint8_t> part;
    int32_t dx, dy;  // pixel offsets from the anchor
  } const cases[] = {
      // (d + sgn d) x 2S / f: (2 + 1) x 22 / 10 = 6, and -6 (toward zero) for -2.
      {"nibbles", {0xA1, 0x80 | 50, 60, 0x2E, 0, 'a', 'b'}, 6, 6},
      {"nibbles of zero", {0xA1, 50, 60, 0x00, 0, 'a', 'b'}, 0, 0},
      {"bytes", {0xB1, 50, 60, 0xF6, 100, 0, 'a', 'b'}, -24, -222},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText t = OnlyText({{0xA0, c.part}});
    const POINT anchor = Pixel(60, 100);
    EXPECT_EQ(t.header.anchor_x, anchor.x);
    EXPECT_EQ(t.header.anchor_y, anchor.y);
    EXPECT_EQ(t.header.no_anchor, 0);
    EXPECT_EQ(t.header.char_size, 11);
    EXPECT_EQ(t.points, (std::vector<POINT>{POINT{anchor.x + c.dx, anchor.y + c.dy}}));
  }
  // The first case sets the top bit of its y byte and gets placement 1; the second leaves it clear
  // and gets 0.
  EXPECT_EQ(OnlyText({{0xA0, cases[0].part}}).header.placement, 1);
  EXPECT_EQ(OnlyText({{0xA0, cases[1].part}}).header.placement, 0);
}

TEST_F(UnitLabelTest, MarksOfOffsetLabelsComeFirstAndHideTheirTextWhenHidden) {
  // 40 is half the y and 60 the x, so the mark stands at (60, 80). This kind reports no_anchor as
  // 255 though the anchor fields are filled.
  const TestRecord vertical{0xB0, {0xA1, 40, 60, 0x11, 9, 'a', 'b'}};  // kind 3 with mark 9
  auto labels = Labels({vertical});
  ASSERT_EQ(labels.size(), 2u);
  const auto& mark = std::get<LabelMarkRecord>(labels[0]);
  EXPECT_EQ(mark.mark_code, 9);
  EXPECT_EQ(mark.first, 0);
  EXPECT_EQ(mark.x, Pixel(60, 80).x);
  EXPECT_EQ(mark.y, Pixel(60, 80).y);
  const auto& text = std::get<DecodedText>(labels[1]);
  EXPECT_EQ(text.header.vertical, 1);
  EXPECT_EQ(text.header.no_anchor, 255);
  EXPECT_EQ(text.header.anchor_x, mark.x);

  h.decoder.SetClassVisible(47, false);  // the text goes, the mark stays
  labels = Labels({vertical});
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<LabelMarkRecord>(labels[0]));

  h.decoder.SetClassVisible(47, true);
  // Hiding the mark removes the text that belongs to it, even with the text's class visible again.
  h.decoder.SetMarkVisible(9, false);  // neither
  EXPECT_TRUE(Labels({vertical}).empty());
}

// The first part falls away with its hidden mark 9, so the second part takes over first, class and
// colour. The other record has no mark and keeps its own.
TEST_F(UnitLabelTest, TheFirstSurvivingPartCarriesClassAndColour) {
  h.decoder.SetMarkVisible(9, false);
  const auto labels = Labels({{0xA0, {0x21, 40, 60, 0x11, 9, 'a', 'b', 0xA1, 40, 70, 0x11, 0, 'c', 'd'}},
                              {0xA0, {0xA1, 40, 60, 0x11, 0, 'e', 'f'}}});
  ASSERT_EQ(labels.size(), 2u);
  for (const DecodedLabel& label : labels) {
    const auto& t = std::get<DecodedText>(label);
    EXPECT_EQ(t.header.first, 1) << t.text;
    EXPECT_EQ(t.header.object_class, 47) << t.text;
    EXPECT_EQ(t.header.color, PaletteColor(47)) << t.text;
  }
}

TEST_F(UnitLabelTest, ContinuationPartsCarryNeitherClassNorColour) {
  const auto labels = Labels({{0x80, {0x21, 1, 1, 'a', 'b', 0xA1, 2, 2, 'c', 'd'}}});
  ASSERT_EQ(labels.size(), 2u);
  const auto& second = std::get<DecodedText>(labels[1]).header;
  EXPECT_EQ(second.first, 0);
  EXPECT_EQ(second.code, 0x80);
  EXPECT_EQ(second.object_class, 0);
  EXPECT_EQ(second.color, 0u);
}

TEST_F(UnitLabelTest, MarksAndShieldsFollowMarkVisibilityOnly) {
  h.decoder.SetClassVisible(47, false);  // classes do not apply to kind 7
  // Four entries in one record. Both place bytes hold halves, so 0x0A, 0x14 is (20, 40). The top
  // bit of the first ends the record, that of the second makes a shield, followed by two bytes: 2
  // bits of kind and 14 of number. 0xFFFF is kind 3, number 16383; 0x8007 is kind 2, number 7.
  const TestRecord marks{0xF3,
                         {0x0A, 0x14, 175, 0x0B, 0xBF, 0xFF, 0xFF, 0x0C, 0x96, 0x80, 0x07, 0x8D, 0x97, 0x40, 0x63}};
  auto labels = Labels({marks});
  ASSERT_EQ(labels.size(), 4u);
  const auto& mark = std::get<LabelMarkRecord>(labels[0]);
  EXPECT_EQ(mark.mark_code, 175);
  EXPECT_EQ(mark.x, Pixel(20, 40).x);
  EXPECT_EQ(mark.y, Pixel(20, 40).y);
  const auto& widest = std::get<LabelShieldRecord>(labels[1]);
  EXPECT_EQ(widest.shield_kind, 3);
  EXPECT_EQ(widest.number, 16383);
  EXPECT_EQ(widest.first, 0);
  EXPECT_EQ(std::get<LabelShieldRecord>(labels[2]).shield_kind, 2);
  EXPECT_EQ(std::get<LabelShieldRecord>(labels[2]).number, 7);
  EXPECT_EQ(std::get<LabelShieldRecord>(labels[3]).shield_kind, 1);
  EXPECT_EQ(std::get<LabelShieldRecord>(labels[3]).x, Pixel(26, 46).x);

  h.decoder.SetMarkVisible(6, false);  // hides shields of kind 2 only
  labels = Labels({marks});
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(std::get<LabelShieldRecord>(labels[2]).shield_kind, 1);
}

// The direction byte counts steps of 2 degrees, and two text bytes make one character. Text turns
// vertical between 45 and 135 degrees and between 225 and 315: byte 22 is 44 degrees and stays
// horizontal, 23 is 46 and does not. Cases without points check the orientation alone.
TEST_F(UnitLabelTest, LabelsAlongADirection) {
  const POINT p = Pixel(100, 100);
  struct Case {
    uint8_t a;
    uint8_t header;  // size class and length
    bool vertical;
    std::vector<POINT> points;
  } const cases[] = {
      // 90 degrees: upward by S = 12 from half the text length (3 x 12 = 36) below.
      {45, 0xC5, true, {{p.x, p.y + 18}, {p.x, p.y + 6}, {p.x, p.y - 6}}},
      {0, 0xC5, false, {{p.x - 18, p.y}, {p.x - 6, p.y}, {p.x + 6, p.y}}},
      // 30 degrees: sin is just below 0.5 in doubles, so 10 x sin truncates to 4.
      {15, 0xA3, false, {{p.x - 10, p.y + 4}, {p.x, p.y}}},
      {90, 0xC3, false, {{p.x + 12, p.y}, {p.x, p.y}}},
      {22, 0xC1, false, {}},
      {23, 0xC1, true, {}},
      {67, 0xC1, true, {}},
      {68, 0xC1, false, {}},
      {113, 0xC1, true, {}},
      {157, 0xC1, true, {}},
      {158, 0xC1, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "a = " << int{c.a});
    std::vector<uint8_t> part = {c.header, 100, 100, c.a};
    // Pads the part with as many text bytes as the header's low nibble announces.
    part.resize(part.size() + (c.header & 0x0F) + 1, 'z');
    const DecodedText t = OnlyText({{0xC0, part}});
    EXPECT_EQ(t.header.vertical, c.vertical);
    EXPECT_EQ(t.header.placement, 0);
    EXPECT_EQ(t.header.line_break, 0);
    if (!c.points.empty()) {
      EXPECT_EQ(t.points, c.points);
    }
  }
}

struct PointsCase {
  const char* name;
  TestRecord record;
  std::vector<POINT> local;  // unit-local points of the text
};

// Byte coordinates are stored as v / 2 + 64, so 70 means 12, and their delta nibbles are doubled
// too: 0xF1 moves by (-2, 2). Wide ones are 12-bit values with 512 added: 0x300 means 256. The
// number of points is half the text length rounded down, yet kind 5 with a start keeps that point
// even for one byte.
TEST_F(UnitLabelTest, LabelsWithAPointPerCharacter) {
  const PointsCase cases[] = {
      {"kind 4 between two points, one character", {0xC0, {0xD2, 64, 64, 74, 69, 'a', 'b', 'c'}}, {{0, 0}}},
      {"kind 5 from a start and deltas",
       {0xD0, {0xA5, 'a', 'b', 'c', 'd', 'e', 'f', 64, 64, 0xF1, 0x22}},
       {{0, 0}, {-2, 2}, {2, 6}}},
      {"kind 5 of one byte still has its start", {0xD0, {0xA0, 'a', 70, 80}}, {{12, 32}}},
      {"kind 5 with pairs", {0xD0, {0xB3, 'a', 'b', 'c', 'd', 64, 65, 66, 67}}, {{0, 2}, {4, 6}}},
      {"kind 5 with pairs, one byte", {0xD0, {0xB0, 'a'}}, {}},
      {"kind 6 between two wide points",
       {0xE0, {0xA3, 0x20, 0x02, 0x00, 0x30, 0x02, 0xFF, 'a', 'b', 'c', 'd'}},
       {{0, 0}, {256, 255}}},
      {"kind 6 with wide points",
       {0xE0, {0xB3, 'a', 'b', 'c', 'd', 0x00, 0x00, 0x00, 0x4F, 0xF4, 0xFF}},
       {{-512, -512}, {767, 767}}},
  };
  for (const PointsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText t = OnlyText({c.record});
    std::vector<POINT> expected;
    for (const POINT& v : c.local) expected.push_back(Pixel(v.x, v.y));
    EXPECT_EQ(t.points, expected);
    EXPECT_EQ(t.header.point_count, expected.size());
    EXPECT_EQ(t.header.no_anchor, 255);
  }
}

TEST_F(UnitLabelTest, EvenSpacingStepsInPixelsWithTruncation) {
  // Three characters from (0, 0) to (20, 10), (0, 240) to (25, 230) in pixels: steps of (12, -5).
  const DecodedText t = OnlyText({{0xC0, {0xD5, 64, 64, 74, 69, 'a', 'b', 'c', 'd', 'e', 'f'}}});
  // The distance is split by the character count less 1: 25 / 2 = 12 and -10 / 2 = -5. The last
  // character therefore stops at x = 24, one pixel short of the end point.
  EXPECT_EQ(t.points, (std::vector<POINT>{{0, 240}, {12, 235}, {24, 230}}));
  const DecodedText wide = OnlyText({{0xE0, {0xA5, 0x20, 0x02, 0x00, 0x21, 0x42, 0x00, 'a', 'b', 'c', 'd', 'e', 'f'}}});
  EXPECT_EQ(wide.points, (std::vector<POINT>{Pixel(0, 0), {Pixel(0, 0).x + 12, 240}, {Pixel(0, 0).x + 24, 240}}));
}

TEST_F(UnitLabelTest, LabelCoordinatesOutsideTheTablesFailTheUnit) {
  // Kind 5 deltas accumulate without wrapping: 24 steps of -8 from 0 reach
  // 2 x -192 - 128 = -512, the 25th leaves the tables.
  const auto kind5 = [](size_t deltas) {
    // The text needs two bytes for the start and for each delta, and its length less 1 is split
    // over two header bytes. With 24 deltas that is 49 = 0x31, giving 0x83, 0x21, where 0x20 is
    // size class 1.
    std::vector<uint8_t> part = {0x80, static_cast<uint8_t>(0x20 | ((2 * (deltas + 1) - 1) & 0x0F))};
    part[0] |= static_cast<uint8_t>((2 * (deltas + 1) - 1) >> 4);
    part.resize(part.size() + 2 * (deltas + 1), 't');
    part.push_back(0);
    part.push_back(0);
    part.resize(part.size() + deltas, 0x88);
    return part;
  };
  EXPECT_EQ(Labels({{0xD0, kind5(24)}}).size(), 1u);
  Labels({{0xD0, kind5(25)}}, E_FAIL);
  // Kind 6 values run to 4095 - 512.
  Labels({{0xE0, {0xA1, 0x4F, 0xF0, 0x00, 0x00, 0x00, 0x00, 'a', 'b'}}}, S_OK);
  // 0x500 - 512 = 768 is the first value past the tables; 0x4FF above gives 767 and still fits.
  Labels({{0xE0, {0xA1, 0x50, 0x00, 0x00, 0x50, 0x00, 0x00, 'a', 'b'}}}, E_FAIL);
}

// Slot 5 must be measured before its own width is set, since from then on slot 0 no longer counts
// for it: 16 x 6 / 12 = 8.
TEST_F(UnitLabelTest, SlotsWithoutAFontUseSlotZerosWidth) {
  h.decoder.SetCharWidth(0, 18);
  EXPECT_EQ(OnlyText({{0x85, {0xE1, 1, 1, 'a', 'b'}}}).header.char_size, 24);  // 16 x 18 / 12
  h.decoder.SetCharWidth(5, 6);
  EXPECT_EQ(OnlyText({{0x85, {0xE1, 1, 1, 'a', 'b'}}}).header.char_size, 8);
}

TEST(UnitLabelStyle1, CharacterSizesAreTripledAndKeptWithinAByte) {
  DecoderHarness style1(1);
  // Style 1 units are 960 by 720 at magnification 1, three times the size of style 0, and
  // character sizes grow by the same factor: 3 x 10 = 30.
  const UnitCoordTable coords(960, 720);
  const auto decode = [&](const TestRecord& record) {
    OwnedDisplayList out;
    EXPECT_EQ(style1.Decode(UnitBody({{record}}), out), S_OK);
    const auto labels = ReadLabels(out.list);
    return labels.size() == 1 ? std::get<DecodedText>(labels[0]) : DecodedText{};
  };
  EXPECT_EQ(decode({0x80, {0xA1, 1, 1, 'a', 'b'}}).header.char_size, 30);
  style1.decoder.SetCharWidth(0, 100);  // 3 x (16 x 100 / 12) = 399
  const DecodedText wide = decode({0xC0, {0xE3, 100, 100, 0, 'a', 'b', 'c', 'd'}});
  EXPECT_EQ(wide.header.char_size, 255);
  ASSERT_EQ(wide.points.size(), 2u);
  EXPECT_EQ(wide.points[1].x - wide.points[0].x, 255);  // spaced by the size drawn
  // Two characters of 255 pixels start half their total length, 255, to the left of the anchor at
  // X(100) = 376.
  EXPECT_EQ(wide.points[0].x, coords.X(100) - 255);
}

}  // namespace

}  // namespace fenric_vector
