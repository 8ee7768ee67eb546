// Skinned text labels: font, colours and format from the skin (defaults for
// what is missing or no decimal number), the owner's layouts only, and the
// text formatted from fixed formats and cut between characters.
#include "control_support.h"

#include <skin_window/skin_text_label.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <gdi/gdi.h>
#include <gdi/recording.h>
#include <gdi/scoped.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <fstream>

namespace skin_window_test {
namespace {

using automation::Bstr;

// The closing tag comes after `parts`, so the labels passed in become children of this window's
// item, which is what ties their layout to the window's.
std::string Window(const std::string& id, const std::string& parts) {
  return "<ObjectItem><ObjectID>" + id + "</ObjectID><Layout>" + Abs("LeftPos", 0) + Abs("TopPos", 0) +
         Abs("RightPos", 200) + Abs("BottomPos", 100) + "</Layout>" + parts + "</ObjectItem>";
}
// Each label is a 100 x 20 box starting at x 10. `top` separates the labels, and `text` holds the
// settings, empty for a label that must fall back to defaults.
std::string Label(const std::string& id, int top, const std::string& text) {
  return "<ObjectItem><ObjectID>MainWindow." + id + "</ObjectID><Layout>" + Abs("LeftPos", 10) + Abs("TopPos", top) +
         Abs("RightPos", 110) + Abs("BottomPos", top + 20) + "</Layout><Text>" + text + "</Text></ObjectItem>";
}

struct SkinTextLabelTest : ::testing::Test {
  zn_testing::TempDir dir;
  com::ComPtr<ITarkelSkin> skin;
  // No settings; every setting; settings that are no decimal numbers.
  skin_window::SkinTextLabel* plain = new skin_window::SkinTextLabel;
  skin_window::SkinTextLabel* styled = new skin_window::SkinTextLabel;
  skin_window::SkinTextLabel* odd = new skin_window::SkinTextLabel;

  void SetUp() override {
    // LonLatText's size is in ten-thousandths of a point: 120000 is 12 points, or 16 pixels at 96
    // dpi. Its colours are decimal COLORREFs with red in the low byte, so 255 is red and 65280 is
    // green. ScaleText has a word or a hexadecimal form in each setting, so that a parser
    // accepting a prefix such as the 0 of "0x2BC" would be noticed.
    const std::string labels =
        Label("LandNameText", 0, "") +
        Label("LonLatText", 30,
              "<Font><Name>DejaVu Sans</Name><Size>120000</Size><Weight>700</Weight><Charset>0</Charset>"
              "<Italic>1</Italic></Font><Color><ForeColor>255</ForeColor><BackColor>65280</BackColor></Color>"
              "<Justification>2085</Justification>") +
        Label("ScaleText", 60,
              "<Font><Size>nine</Size><Weight>0x2BC</Weight></Font><Color><ForeColor>#0000FF</ForeColor>"
              "<BackColor>0xFF</BackColor></Color><Justification>center</Justification>");
    std::ofstream(dir.path() / "skin.xml")
        << "<Skin>" + Window("MainWindow", labels) + Window("MainWindowX", "") + "</Skin>";
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Vlr.ZendraNet.App.TarkelSkin", &clsid), S_OK);
    ASSERT_EQ(com::CreateInstance(clsid, &skin), S_OK);
    const std::pair<skin_window::SkinTextLabel*, const char16_t*> all[] = {
        {plain, u"MainWindow.LandNameText"}, {styled, u"MainWindow.LonLatText"}, {odd, u"MainWindow.ScaleText"}};
    // ID and skin are set before Load, so the labels are already attached when the skin is read.
    for (const auto& [label, id] : all) {
      label->SetObjectID(Bstr(id).Get());
      ASSERT_EQ(label->SetSkin(skin.Get()), S_OK);
    }
    ASSERT_EQ(skin->Load(Bstr::FromUtf8((dir.path() / "skin.xml").string()).Get()), S_OK);
  }
  // Detaches the labels while the fixture still holds the skin; its members are destroyed only
  // after TearDown.
  void TearDown() override {
    for (skin_window::SkinTextLabel* label : {plain, styled, odd}) label->SetSkin(nullptr);
  }

  void Lay(const char16_t* owner) {
    RECT client{0, 0, 200, 100};
    ASSERT_EQ(skin->Resize(Bstr(owner).Get(), &client), S_OK);
  }
};

// A blue 200 x 100 picture to draw on, with a recording of the calls.
struct Canvas {
  // The order of these three members matters: they are destroyed in reverse, so the selection ends
  // before the DC and the bitmap go.
  gdi::ScopedObject bitmap{zn_testing::MakeRgbSection(200, 100)};
  gdi::ScopedDC dc{CreateRecordingDC()};
  gdi::ScopedSelection selected{dc.get(), bitmap.get()};
  Canvas() {
    gdi::ScopedObject blue(CreateSolidBrush(RGB(0, 0, 255)));
    RECT all{0, 0, 200, 100};
    FillRect(dc.get(), &all, blue.get());
    // Drops the background fill from the recording, leaving only what the label does.
    ClearRecordedCalls(dc.get());
  }
  RecordedCall DrawTextCall() const {
    for (const RecordedCall& call : GetRecordedCalls(dc.get())) {
      if (call.function == "DrawText") return call;
    }
    // This failure does not stop the test, so a caller gets an empty call and must check the size
    // of `args` before indexing it.
    ADD_FAILURE() << "no DrawText";
    return {};
  }
  uint32_t Pixel(int x, int y) const { return zn_testing::SectionPixel(bitmap.get(), x, y); }
};

LOGFONTW FontOf(const RecordedCall& call) {
  LOGFONTW font{};
  // The font is queried after Draw has returned, so its handle must still be valid then.
  EXPECT_NE(GetObject(call.state.font, sizeof font, &font), 0);
  return font;
}

TEST_F(SkinTextLabelTest, WithoutSettingsDrawsWhiteOnBlackAtNinePoints) {
  Lay(u"MainWindow");
  Canvas canvas;
  const HGDIOBJ font_before = GetCurrentObject(canvas.dc.get(), OBJ_FONT);
  const COLORREF colour_before = GetTextColor(canvas.dc.get());
  ASSERT_EQ(plain->Draw(canvas.dc.get(), u"%s", {u"東京都 A&B"}), S_OK);

  const RecordedCall call = canvas.DrawTextCall();
  EXPECT_EQ(call.text, u"東京都 A&B");
  // The four edges of the label's rectangle, then the DrawText format.
  EXPECT_EQ(call.args, (std::vector<int32_t>{10, 0, 110, 20, 0}));
  EXPECT_EQ(call.state.text_color, 0xFFFFFFu);
  EXPECT_EQ(call.state.bk_color, 0u);
  const LOGFONTW font = FontOf(call);
  // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels; the minus sign asks for character height
  // rather than cell height.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfCharSet, 128);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"ＭＳ Ｐゴシック");

  // The rectangle is filled black, white text is on it, nothing outside.
  EXPECT_EQ(canvas.Pixel(108, 18), 0x000000u);
  EXPECT_EQ(canvas.Pixel(5, 5), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(10, 25), 0x0000FFu);
  // Counts only fully white pixels and asks for a few, so the check does not depend on exact glyph
  // shapes or smoothing.
  int white = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 10; x < 110; ++x) white += canvas.Pixel(x, y) == 0xFFFFFF;
  }
  EXPECT_GT(white, 10);

  // The DC's own font and colours are back.
  EXPECT_EQ(GetCurrentObject(canvas.dc.get(), OBJ_FONT), font_before);
  EXPECT_EQ(GetTextColor(canvas.dc.get()), colour_before);
}

TEST_F(SkinTextLabelTest, SettingsComeFromTheSkinAndOddNumbersTakeDefaults) {
  Lay(u"MainWindow");
  struct Case {
    skin_window::SkinTextLabel* label;
    COLORREF fore, back;
    int32_t format;
    LONG height, weight;
    BYTE italic, charset;
  };
  const Case cases[] = {
      {styled, RGB(255, 0, 0), RGB(0, 255, 0), 0x825, -16, 700, 1, 0},
      {odd, 0xFFFFFF, 0, 0, -12, 400, 0, 128},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    ASSERT_EQ(c.label->Draw(canvas.dc.get(), u"%s", {u"x"}), S_OK);
    const RecordedCall call = canvas.DrawTextCall();
    EXPECT_EQ(call.state.text_color, c.fore);
    EXPECT_EQ(call.state.bk_color, c.back);
    // Stops the test before `args[4]` could be read out of bounds.
    ASSERT_EQ(call.args.size(), 5u);
    EXPECT_EQ(call.args[4], c.format);
    const LOGFONTW font = FontOf(call);
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWeight, c.weight);
    EXPECT_EQ(font.lfItalic, c.italic);
    EXPECT_EQ(font.lfCharSet, c.charset);
  }
}

TEST_F(SkinTextLabelTest, FollowsTheLayoutOfItsOwnerOnly) {
  EXPECT_EQ(plain->rect().bottom, 0);
  // The other window's ID begins with this owner's whole ID, so matching by a bare prefix would
  // wrongly lay the label out here. The bottom edge tells the states apart: it becomes 20 once
  // laid out, while the top is 0 either way.
  Lay(u"MainWindowX");
  EXPECT_EQ(plain->rect().bottom, 0);
  Lay(u"MainWindow");
  const RECT rect = styled->rect();
  EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}), std::vector<LONG>({10, 30, 110, 50}));
}

// The limit is 511 bytes, with 'a' counted as one and 'あ' as two. In the last case 255 + 1 + 127 *
// 2 = 510, and the remaining byte cannot hold half a character. A missing argument gives empty
// text, a surplus one is ignored, and `%d` or a lone `%` stays as written.
TEST(SkinTextLabelFormat, ArgumentsAreCopiedAndTheTextCutBetweenCharacters) {
  const std::u16string kanji(300, u'あ');
  const std::u16string ascii(255, u'a');
  struct Case {
    std::u16string_view format;
    std::vector<std::u16string> args;
    std::u16string text;
  };
  const Case cases[] = {
      {u"%s", {u"%s%d&x"}, u"%s%d&x"},  // text from outside is never a format
      {u"%s %s", {u"E139.45.30.5", u"N35.40.20.3"}, u"E139.45.30.5 N35.40.20.3"},
      {u"%s %s", {u"E1"}, u"E1 "},
      {u"100%% %d %", {u"unused"}, u"100% %d %"},
      {u"%s", {u"a" + kanji}, u"a" + kanji.substr(0, 255)},             // 511 bytes
      {u"%s %s", {ascii, kanji}, ascii + u" " + kanji.substr(0, 127)},  // a 128th would end at byte 512
  };
  for (const Case& c : cases) {
    // The views point into `c.args`, which outlives the call.
    const std::vector<std::u16string_view> args(c.args.begin(), c.args.end());
    EXPECT_EQ(skin_window::FormatLabelText(c.format, args), c.text) << c.text.size();
  }
}

}  // namespace
}  // namespace skin_window_test
