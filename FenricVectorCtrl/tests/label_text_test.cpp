// Label text layout, checked through the calls on a recording DC: the boxes
// of every kind and placement, the upright long vowel, and callout leaders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gdi/gdi.h>
#include <gdi/recording.h>
#include <gdi/scoped.h>
#include <gdi/text.h>

#include "label_text.h"

namespace fenric_vector {

namespace {

// Every expected box below follows from this height: a full-size cell centred on the point (300,
// 200) runs from 282 to 318 across and from 182 to 218 down.
constexpr int kH = 36;  // b = 18

// The cases fill this by position, so the order of the fields is part of every table below; a new
// field belongs at the end, with a default.
struct Label {
  uint8_t kind;
  uint8_t slot = 0;
  uint8_t placement = 0;
  uint8_t vertical = 0;
  std::string text;  // code page 932
  std::vector<POINT> points;
  // Byte offset of the line feed within the text, 255 for none. Two double-byte characters before
  // the feed put it at 4.
  uint8_t line_break = 255;
  POINT anchor{0, 0};
  // 0 makes the anchor count; with 255 no leader is drawn, whatever the anchor holds.
  uint8_t no_anchor = 255;
};

// Builds the record by hand, so the drawing is tested without the decoder. Fields not set here
// stay zero. The lengths are cast to one byte, so a case must keep its text and its points to 255
// at most. The calls are fetched before the scoped DC is released.
std::vector<RecordedCall> Draw(const Label& label) {
  LabelTextRecord record{};
  record.kind = kLabelText;
  // Kind sits in bits 4 to 6 and slot in the low four bits under a set top bit: kind 1 with slot 1
  // gives 0x91. A slot above 15 would spill into the kind.
  record.code = static_cast<uint8_t>(0x80 | label.kind << 4 | label.slot);
  record.placement = label.placement;
  record.vertical = label.vertical;
  record.text_length = static_cast<uint8_t>(label.text.size());
  record.point_count = static_cast<uint8_t>(label.points.size());
  record.line_break = label.line_break;
  record.anchor_x = label.anchor.x;
  record.anchor_y = label.anchor.y;
  record.no_anchor = label.no_anchor;
  const gdi::ScopedDC dc(CreateRecordingDC());
  DrawLabelText(dc.get(), record, label.text.data(), label.points.data(), kH, 3);
  return GetRecordedCalls(dc.get());
}

using Boxes = std::vector<std::vector<int32_t>>;  // left, top, right, bottom, flags

// Takes the arguments whole, so a case pins the flags as well as the rectangle, and the order of
// the calls too.
Boxes TextBoxes(const std::vector<RecordedCall>& calls) {
  Boxes boxes;
  for (const auto& c : calls) {
    if (c.function == "DrawText") boxes.push_back(c.args);
  }
  return boxes;
}

// Upright characters are drawn one per call with this flag alone; horizontal text, whole lines or
// single characters, adds DT_SINGLELINE.
constexpr int32_t kOne = DT_NOCLIP;
constexpr int32_t kLine = DT_NOCLIP | DT_SINGLELINE;
const std::string kThree = "\x82\xa0\x81\x5b\x82\xa2";  // "あーい"

// A horizontal box is 36 wide for each byte, twice what the text takes up, while placement uses
// the text's own width of 18 a byte. For the six bytes of kThree, text ending at the point starts
// at 318 - 108 = 210 and its box reaches 210 + 216 = 426; centred text starts at 300 - 54 = 246.
// With two lines each is placed by its own length, so four and two bytes centred start at 264 and
// 282.
TEST(LabelText, BoxesByKindAndPlacement) {
  struct Case {
    const char* name;
    Label label;
    Boxes boxes;
  };
  const std::vector<Case> cases = {
      {"one line, from the point", {0, 0, 0, 0, kThree, {{300, 200}}}, {{282, 182, 498, 218, kLine}}},
      {"one line, ending at the point", {2, 0, 1, 0, kThree, {{300, 200}}}, {{210, 182, 426, 218, kLine}}},
      {"one line, centred", {0, 0, 2, 0, kThree, {{300, 200}}}, {{246, 182, 462, 218, kLine}}},
      {"one line, unknown placement", {0, 0, 3, 0, kThree, {{300, 200}}}, {}},
      {"column from the point",
       {1, 0, 0, 1, kThree, {{300, 200}}},
       {{282, 182, 318, 218, kOne}, {282, 218, 318, 254, kOne}, {282, 254, 318, 290, kOne}}},
      {"column ending at the point",
       {3, 0, 1, 1, kThree, {{300, 200}}},
       {{282, 110, 318, 146, kOne}, {282, 146, 318, 182, kOne}, {282, 182, 318, 218, kOne}}},
      {"column centred",
       {1, 0, 2, 1, kThree, {{300, 200}}},
       {{282, 146, 318, 182, kOne}, {282, 182, 318, 218, kOne}, {282, 218, 318, 254, kOne}}},
      {"along points, upright",
       {4, 0, 0, 1, kThree, {{100, 100}, {110, 140}, {120, 180}}},
       {{82, 82, 118, 118, kOne}, {92, 122, 128, 158, kOne}, {102, 162, 138, 198, kOne}}},
      {"along points, lying; an odd byte has no point",
       {5, 0, 0, 0, kThree + "x", {{100, 100}, {140, 100}}},
       {{82, 82, 154, 118, kLine}, {122, 82, 194, 118, kLine}}},
      // "あい\nう": k = 4, line 2 has 2 bytes; g = 36, l = 0.
      {"two lines below the point",
       {0, 0, 0, 0, "\x82\xa0\x82\xa2\n\x82\xa4", {{300, 200}}, 4},
       {{282, 182, 426, 218, kLine}, {282, 218, 354, 254, kLine}}},
      {"two lines, the first above the anchor's top",
       {2, 0, 1, 0, "\x82\xa0\x82\xa2\n\x82\xa4", {{300, 200}}, 4},
       {{246, 146, 390, 182, kLine}, {282, 182, 354, 218, kLine}}},
      {"two lines centred",
       {0, 0, 2, 0, "\x82\xa0\x82\xa2\n\x82\xa4", {{300, 200}}, 4},
       {{264, 164, 408, 200, kLine}, {282, 200, 354, 236, kLine}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextBoxes(Draw(c.label)), c.boxes) << c.name;
}

using Texts = std::vector<std::u16string>;

Texts DrawnTexts(const std::vector<RecordedCall>& calls) {
  Texts out;
  for (const auto& c : calls) {
    if (c.function == "DrawText") out.push_back(c.text);
  }
  return out;
}

// The bar replaces the long vowel by the vertical flag, not by the kind: kind 6 is drawn both ways
// here. A horizontal line goes out in one call with its text unchanged.
TEST(LabelText, LongVowelStandsUpOnlyInUprightCharacters) {
  const auto texts = DrawnTexts;
  EXPECT_EQ(texts(Draw({1, 0, 0, 1, kThree, {{300, 200}}})), (Texts{u"あ", u"｜", u"い"}));
  EXPECT_EQ(texts(Draw({6, 0, 0, 1, kThree, {{0, 0}, {0, 40}, {0, 80}}})), (Texts{u"あ", u"｜", u"い"}));
  EXPECT_EQ(texts(Draw({6, 0, 0, 0, kThree, {{0, 0}, {40, 0}, {80, 0}}})), (Texts{u"あ", u"ー", u"い"}));
  EXPECT_EQ(texts(Draw({0, 0, 0, 0, kThree, {{300, 200}}})), (Texts{u"あーい"}));
}

// "南町\n３丁目": a line feed is no character, and the characters after it keep
// their pairs. In vertical text it starts a column to the left of the first.
const std::string kDistrict = "\x93\xec\x92\xac\n\x82\x52\x92\x9a\x96\xda";

// Each column is placed by its own length. Ending at the point, the two-character column starts at
// 146 and the three-character one at 110, and both finish at 218. Centred, the pair straddles x =
// 300, with the first column on the right from 300 to 336 and the second from 264 to 300. The
// texts are compared as well, because a feed counted as half a pair would shift the later
// characters yet could leave plausible boxes.
TEST(LabelText, LineFeeds) {
  struct Case {
    const char* name;
    Label label;
    Boxes boxes;
    Texts texts;
  };
  const Texts district{u"南", u"町", u"３", u"丁", u"目"};
  const std::vector<Case> cases = {
      {"two columns from the point",
       {1, 1, 0, 1, kDistrict, {{300, 200}}, 4},
       {{282, 182, 318, 218, kOne},
        {282, 218, 318, 254, kOne},
        {246, 182, 282, 218, kOne},
        {246, 218, 282, 254, kOne},
        {246, 254, 282, 290, kOne}},
       district},
      {"two columns ending at the point",
       {3, 1, 1, 1, kDistrict, {{300, 200}}, 4},
       {{282, 146, 318, 182, kOne},
        {282, 182, 318, 218, kOne},
        {246, 110, 282, 146, kOne},
        {246, 146, 282, 182, kOne},
        {246, 182, 282, 218, kOne}},
       district},
      {"two columns centred on the point",
       {1, 1, 2, 1, kDistrict, {{300, 200}}, 4},
       {{300, 164, 336, 200, kOne},
        {300, 200, 336, 236, kOne},
        {264, 146, 300, 182, kOne},
        {264, 182, 300, 218, kOne},
        {264, 218, 300, 254, kOne}},
       district},
      {"a single-byte character stands alone in a column",
       {1, 1, 0, 1, "A\x82\xa0", {{300, 200}}},
       {{282, 182, 318, 218, kOne}, {282, 218, 318, 254, kOne}},
       {u"A", u"あ"}},
      {"along points a line feed takes no point",
       {6, 2, 0, 0, "\x82\xa0\n\x82\xa2", {{0, 0}, {40, 0}}, 2},
       {{-18, -18, 54, 18, kLine}, {22, -18, 94, 18, kLine}},
       {u"あ", u"い"}},
  };
  for (const Case& c : cases) {
    const auto calls = Draw(c.label);
    EXPECT_EQ(TextBoxes(calls), c.boxes) << c.name;
    EXPECT_EQ(DrawnTexts(calls), c.texts) << c.name;
  }
}

// The leader underlines the text from the far side to the side nearer the anchor, then goes on to
// the anchor. Anchor x = 250 lies left of 336, so the line starts at 390; x = 400 starts it at
// 282. An anchor above the text but within its width first needs the side edge, or the line would
// cross the characters. One level with the text gets a frame and no line to the anchor.
TEST(LabelText, CalloutLeaders) {
  // Text box 282 .. 390 (L x h / 2), 182 .. 218; mid 336.
  struct Case {
    const char* name;
    POINT anchor;
    std::vector<std::string> path;
  };
  const std::vector<Case> cases = {
      {"anchor below, left", {250, 260}, {"MoveToEx 390,218", "LineTo 282,218", "LineTo 250,260"}},
      {"anchor below, right", {400, 230}, {"MoveToEx 282,218", "LineTo 390,218", "LineTo 400,230"}},
      {"anchor above the text", {300, 150}, {"MoveToEx 390,218", "LineTo 282,218", "LineTo 282,182", "LineTo 300,150"}},
      {"anchor above, past the side", {450, 150}, {"MoveToEx 282,218", "LineTo 390,218", "LineTo 450,150"}},
      {"anchor beside: a closed box",
       {450, 200},
       {"MoveToEx 282,218", "LineTo 390,218", "LineTo 390,182", "LineTo 282,182", "LineTo 282,218"}},
  };
  for (const Case& c : cases) {
    // Slot 8 with a single line is the combination that draws a leader; the checks at the end
    // change one condition at a time.
    Label label{0, 8, 0, 0, kThree, {{300, 200}}};
    label.anchor = c.anchor;
    label.no_anchor = 0;
    std::vector<std::string> path;
    for (const auto& call : Draw(label)) {
      if (call.function != "MoveToEx" && call.function != "LineTo") continue;
      path.push_back(call.function + " " + std::to_string(call.args[0]) + "," + std::to_string(call.args[1]));
      // The width is the last argument Draw passes to DrawLabelText. These checks run once per
      // line call, so it is the path comparison below that catches a leader not drawn at all.
      EXPECT_EQ(call.state.pen.lopnWidth.x, 3) << c.name;
      EXPECT_EQ(call.state.pen.lopnColor, RGB(192, 0, 0)) << c.name;
    }
    EXPECT_EQ(path, c.path) << c.name;
  }
  // No leader without an anchor, for other slots, or for two-line labels.
  auto lines = [](const Label& label) {
    // Counting LineTo is enough, since every leader path above contains at least two.
    int n = 0;
    for (const auto& call : Draw(label)) n += call.function == "LineTo";
    return n;
  };
  EXPECT_EQ(lines({0, 8, 0, 0, kThree, {{300, 200}}, 255, {250, 260}, 255}), 0);
  EXPECT_EQ(lines({0, 7, 0, 0, kThree, {{300, 200}}, 255, {250, 260}, 0}), 0);
  EXPECT_EQ(lines({0, 8, 0, 0, "\x82\xa0\x82\xa2\n\x82\xa4", {{300, 200}}, 4, {250, 260}, 0}), 0);
}

}  // namespace

}  // namespace fenric_vector
