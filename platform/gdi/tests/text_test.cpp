// Fonts and text: LOGFONT sizes, the Japanese face-name aliases, monochrome
// glyphs on every surface, TextOut alignment, escapement, DrawText layout,
// prefixes and the recording of text calls.
#include "support.h"

#include <gdi/recording.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>

using namespace gdi_test;

namespace {

// The struct starts zeroed, so the face name ends in a null as long as `face` has fewer than
// LF_FACESIZE units; the copy itself checks no length. Everything not set here stays 0, and tests
// that need a width or an escapement set it on the returned value.
LOGFONTW Log(std::u16string_view face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfCharSet = SHIFTJIS_CHARSET;
  std::copy(face.begin(), face.end(), log.lfFaceName);
  return log;
}

const std::u16string_view kGothic = u"ＭＳ ゴシック";

// A font selected into a DC for the length of a test.
struct Selected {
  // Declared before `selection`, whose initialiser reads it. Members are destroyed in reverse
  // order, so the selection ends before the font handle is released.
  gdi::ScopedObject font;
  gdi::ScopedSelection selection;
  Selected(HDC dc, const LOGFONTW& log) : font(CreateFontIndirect(&log)), selection(dc, font.get()) {}
};

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. A failed call is reported, and the test goes on with whatever `size` then holds, -1
// by -1 if the call left it alone.
SIZE Extent(HDC dc, std::u16string_view text) {
  SIZE size{-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size));
  return size;
}

// The bounding box of pixels that are not `background`; all zero when none are.
RECT Ink(const Canvas& c, uint32_t background) {
  // Starts inside out, so the first ink pixel sets all four edges. Right and bottom are exclusive:
  // a single pixel at (5, 4) gives {5, 4, 6, 5}.
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < c.dib.height; ++y)
    for (int x = 0; x < c.dib.width; ++x)
      if (c.At(x, y) != background)
        box =
            RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  // Every column is below INT32_MAX, so `left` still holds it only when no pixel differed from the
  // background.
  return box.left == INT32_MAX ? RECT{} : box;
}

}  // namespace

TEST(Text, NinePointGothicMeasuresAFullWidthCharacterAsTwelvePixels) {
  Canvas c(8, 8, 24);
  Selected font(c.dc, Log(kGothic, -12, 200));
  EXPECT_EQ(Extent(c.dc, u"あ").cx, 12);
  EXPECT_EQ(Extent(c.dc, u"ああ").cx, 24);
  SIZE bytes{};
  // The count is in bytes for narrow text. The two bytes form one character, so the width must be
  // 12, not 24.
  ASSERT_TRUE(GetTextExtentPoint32(c.dc, "\x82\xA0", 2, &bytes)) << "code page 932 for あ";
  EXPECT_EQ(bytes.cx, 12);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
  EXPECT_EQ(bytes.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12) << "negative height: the em";
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(tm.tmAveCharWidth, 6) << "half-width average";
  EXPECT_EQ(tm.tmWeight, 200);
  EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
}

TEST(Text, JapaneseFaceNamesInBothSpellingsReachFixedAndProportionalFaces) {
  struct Case {
    std::u16string_view face;
    bool proportional;
  };
  Canvas c(8, 8, 24);
  int i = 0;
  for (const Case& k : {Case{u"ＭＳ ゴシック", false}, Case{u"MS Gothic", false}, Case{u"ＭＳ Ｐゴシック", true},
                        Case{u"MS PGothic", true}, Case{u"ＭＳ 明朝", false}, Case{u"MS Mincho", false},
                        Case{u"ＭＳ Ｐ明朝", true}, Case{u"MS PMincho", true}}) {
    Selected font(c.dc, Log(k.face, -24));
    // Names the case by its index, from 0, in the failure messages of this iteration.
    SCOPED_TRACE(i++);
    // A proportional face may set this character narrower than the em, so only the upper limit is
    // checked; a fixed face must give it the full 24.
    if (k.proportional)
      EXPECT_LE(Extent(c.dc, u"あ").cx, 24);
    else
      EXPECT_EQ(Extent(c.dc, u"あ").cx, 24);
    // A narrow and a wide letter have the same advance only in a fixed-pitch face, so this tells
    // the two kinds apart without relying on particular widths.
    const bool fixed = Extent(c.dc, u"iiii").cx == Extent(c.dc, u"WWWW").cx;
    EXPECT_EQ(fixed, !k.proportional);
  }
  // Gothic and Mincho are different faces: their glyphs differ.
  Canvas gothic(32, 32, 24), mincho(32, 32, 24);
  // Same character, size, position and colours on both canvases, so only the face can make the
  // pixels differ.
  Selected g(gothic.dc, Log(u"MS Gothic", -24)), m(mincho.dc, Log(u"ＭＳ 明朝", -24));
  TextOut(gothic.dc, 0, 0, u"永", 1);
  TextOut(mincho.dc, 0, 0, u"永", 1);
  EXPECT_NE(gothic.Pixels(), mincho.Pixels());
}

TEST(Text, HeightWidthAndWeightFollowTheLogfont) {
  Canvas c(8, 8, 24);
  TEXTMETRIC tm{};
  {
    // A positive height includes the internal leading. The em is therefore smaller than 20, and so
    // is a full-width character.
    Selected cell(c.dc, Log(kGothic, 20));
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20) << "positive height: the cell";
    EXPECT_LT(Extent(c.dc, u"あ").cx, 20);
  }
  {
    LOGFONTW log = Log(kGothic, -42, FW_BOLD);
    // The sign of the width is expected not to matter: -15 asks for an average of 15. Bold may add
    // 1 or 2 to that, so an average of 16 gives an extra of 1, and the digit must then measure 16
    // as well.
    log.lfWidth = -15;
    Selected condensed(c.dc, log);
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 42);
    const LONG bold_extra = tm.tmAveCharWidth - 15;
    EXPECT_GE(bold_extra, 1) << "simulated bold widens";
    EXPECT_LE(bold_extra, 2);
    EXPECT_EQ(Extent(c.dc, u"1").cx, 15 + bold_extra) << "the width is the average width";
  }
  {
    // Height 0 asks for the default size, which is expected to be an em of 12.
    Selected defaults(c.dc, Log(kGothic, 0));
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);
  }
}

TEST(Text, GlyphsAreAliasedOnEveryDepth) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    std::vector<RGBQUAD> colors;
    // Depths up to 8 bits need a colour table. Entry 0 is black in each of them, as the value 0 is
    // at 24 and 32 bits, so black text reads back as 0 on every surface.
    if (bpp <= 8) colors = bpp == 1 ? std::vector<RGBQUAD>{Quad(0, 0, 0), Quad(255, 255, 255)} : GreyRamp();
    // Four bits can index only 16 entries, so the ramp is cut to its first 16, the greys 0 to 15.
    if (bpp == 4) colors.resize(16);
    Canvas c(40, 20, bpp, colors);
    Fill(c.dc, 0, 0, 40, 20, RGB(255, 255, 255));
    // Read back because the stored value depends on the depth: 1 at 1 bit, 0xFFFFFF at 24. The
    // 4-bit table holds no true white, so the fill ends up as some other entry.
    const uint32_t white = c.At(0, 0);
    Selected font(c.dc, Log(kGothic, -16));
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(TextOut(c.dc, 2, 2, u"地図", 2));
    std::set<uint32_t> values;
    for (uint32_t v : c.Pixels()) values.insert(v);
    // Smoothed edges would add a third value, and missing ink would leave just one.
    EXPECT_EQ(values, (std::set<uint32_t>{0u, white})) << bpp << " bits";
  }
}

TEST(Text, OpaqueBackgroundFillsTheCellAndTransparentLeavesIt) {
  Canvas c(60, 30, 24);
  Fill(c.dc, 0, 0, 60, 30, RGB(0, 0, 255));
  Selected font(c.dc, Log(kGothic, -12));
  SetBkColor(c.dc, RGB(0, 255, 0));
  SetTextColor(c.dc, RGB(255, 0, 0));
  // The background mode is still the DC's default, OPAQUE. Green background and red glyphs both
  // differ from the blue fill, so the box below measures the whole cell: two characters of 12 make
  // 24 columns.
  TextOut(c.dc, 5, 4, u"ああ", 2);
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  Canvas reference(60, 30, 24);
  const RECT box = Ink(c, Bgr(0, 0, 255));
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, 4);
  EXPECT_EQ(box.right, 5 + 24);
  EXPECT_EQ(box.bottom, 4 + tm.tmHeight);

  Fill(c.dc, 0, 0, 60, 30, RGB(0, 0, 255));
  SetBkMode(c.dc, TRANSPARENT);
  TextOut(c.dc, 5, 4, u"ああ", 2);
  // A green pixel here would mean the background was painted in spite of TRANSPARENT.
  for (uint32_t v : c.Pixels()) EXPECT_TRUE(v == Bgr(0, 0, 255) || v == Bgr(255, 0, 0));
}

TEST(Text, TextAlignMovesTheReferencePoint) {
  Canvas c(80, 60, 24);
  Selected font(c.dc, Log(kGothic, -20));
  SetBkColor(c.dc, RGB(0, 0, 0));  // opaque boxes show the cell exactly
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  struct Case {
    UINT align;
    LONG left, top;
  };
  // The text is 2 * 20 = 40 wide and the reference point is (40, 30). Left alignment starts it at
  // 40, right at 40 - 40 = 0, and centre at 40 - 20 = 20. Baseline and bottom alignment move the
  // cell up by the ascent and by the full height.
  for (const Case& k :
       {Case{TA_LEFT | TA_TOP, 40, 30}, Case{TA_RIGHT | TA_TOP, 0, 30}, Case{TA_CENTER | TA_TOP, 20, 30},
        Case{TA_LEFT | TA_BASELINE, 40, 30 - tm.tmAscent}, Case{TA_LEFT | TA_BOTTOM, 40, 30 - tm.tmHeight}}) {
    Fill(c.dc, 0, 0, 80, 60, RGB(255, 255, 255));
    SetTextAlign(c.dc, k.align);
    TextOut(c.dc, 40, 30, u"ああ", 2);
    const RECT box = Ink(c, Bgr(255, 255, 255));
    EXPECT_EQ(box.left, k.left) << k.align;
    EXPECT_EQ(box.top, k.top) << k.align;
  }
  // The loop's last case is still set, since drawing must not change the alignment.
  EXPECT_EQ(GetTextAlign(c.dc), TA_LEFT | TA_BOTTOM);
}

TEST(Text, EscapementTurnsTheBaseline) {
  Canvas c(60, 100, 24);
  Fill(c.dc, 0, 0, 60, 100, RGB(255, 255, 255));
  LOGFONTW log = Log(kGothic, -16);
  // In tenths of a degree, counter-clockwise: 900 is a quarter turn.
  log.lfEscapement = 900;  // upwards
  Selected font(c.dc, log);
  SetBkMode(c.dc, TRANSPARENT);
  TextOut(c.dc, 10, 90, u"あいうえ", 4);
  const RECT box = Ink(c, Bgr(255, 255, 255));
  // Four advances of 16 make 64, but in TRANSPARENT mode only glyph pixels count and they need not
  // fill their cells, hence the looser limit of 50.
  EXPECT_GT(box.bottom - box.top, 50) << "four characters run up";
  EXPECT_LE(box.right - box.left, 16);
  EXPECT_LE(box.bottom, 90);
  EXPECT_GE(box.left, 10) << "the cell's top is to the left of the baseline, so the text lies right of x";
}

TEST(Text, ExtTextOutOpaqueRectangleAndClipping) {
  Canvas c(60, 30, 24);
  Fill(c.dc, 0, 0, 60, 30, RGB(255, 255, 255));
  Selected font(c.dc, Log(kGothic, -20));
  SetBkMode(c.dc, TRANSPARENT);
  SetBkColor(c.dc, RGB(0, 255, 0));
  const RECT rect{2, 2, 12, 28};
  // ETO_OPAQUE fills the rectangle with the background colour even though the mode is TRANSPARENT,
  // so the ink box is the rectangle itself. Unclipped, the text would run from 2 to 42.
  ASSERT_TRUE(ExtTextOut(c.dc, 2, 2, ETO_OPAQUE | ETO_CLIPPED, &rect, u"ああ", 2, nullptr));
  const RECT box = Ink(c, Bgr(255, 255, 255));
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.right, 12) << "clipped to the rectangle";
  EXPECT_EQ(box.bottom, 28);
  // The last pixel inside the rectangle, as its right and bottom edges are exclusive.
  EXPECT_EQ(c.At(11, 27), Bgr(0, 255, 0));
  const INT dx[] = {30, 30};
  Fill(c.dc, 0, 0, 60, 30, RGB(255, 255, 255));
  ASSERT_TRUE(ExtTextOut(c.dc, 0, 0, 0, nullptr, u"ああ", 2, dx));
  EXPECT_GE(Ink(c, Bgr(255, 255, 255)).right, 31) << "the second character starts at 30";
}

TEST(Text, CodePage932TextIsConvertedAndInvalidBytesRefused) {
  Canvas a(40, 20, 24), w(40, 20, 24);
  Selected fa(a.dc, Log(kGothic, -12)), fw(w.dc, Log(kGothic, -12));
  ASSERT_TRUE(TextOut(a.dc, 0, 0, "\x82\xA0\x81\x60", 4));  // あ and U+FF5E in code page 932
  ASSERT_TRUE(TextOut(w.dc, 0, 0, u"あ\uFF5E", 2));
  EXPECT_EQ(a.Pixels(), w.Pixels());
  // 0x82 is the first byte of a two-byte character and its second byte is missing, so the text
  // cannot be converted and both calls must report failure.
  EXPECT_FALSE(TextOut(a.dc, 0, 0, "\x82", 1));
  RECT r{0, 0, 40, 20};
  EXPECT_EQ(DrawText(a.dc, "\x82", 1, &r, 0), 0);
}

TEST(DrawText, CalcRectMeasuresLinesAndWordBreaks) {
  Canvas c(8, 8, 24);
  Selected font(c.dc, Log(kGothic, -12));
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  struct Case {
    std::u16string_view text;
    UINT format;
    LONG width, height;
  };
  // Half-width characters advance 6 and full-width ones 12, against a wrap width of 40. "aaaa
  // bbbb" needs 54, so it breaks at the space and its widest line is 24. Of the five kana, three
  // fit (36) and a fourth would reach 48. CR LF counts as one line break, and under DT_SINGLELINE
  // a line feed is measured like any other character.
  for (const Case& k :
       {Case{u"ああ", 0, 24, tm.tmHeight}, Case{u"あ\r\nあああ\nあ", 0, 36, 3 * tm.tmHeight},
        Case{u"あ\nあ", DT_SINGLELINE, 12 * 2 + Extent(c.dc, u"\n").cx, tm.tmHeight},
        Case{u"aaaa bbbb", DT_WORDBREAK, 24, 2 * tm.tmHeight}, Case{u"あいうえお", DT_WORDBREAK, 36, 2 * tm.tmHeight},
        Case{u"aaaaaaaaaa", DT_WORDBREAK, 60, tm.tmHeight},  // a long word stays whole
        Case{u"&File", 0, Extent(c.dc, u"File").cx, tm.tmHeight},
        Case{u"a&&b", 0, Extent(c.dc, u"a&b").cx, tm.tmHeight},
        Case{u"a&&b", DT_NOPREFIX, Extent(c.dc, u"a&&b").cx, tm.tmHeight}}) {
    // The width of 40 is the wrapping limit. The height of 5 is less than a line, so the call has
    // to replace the bottom edge; left and top must stay put.
    RECT r{10, 20, 10 + 40, 20 + 5};
    const int height = DrawText(c.dc, k.text.data(), static_cast<int>(k.text.size()), &r, k.format | DT_CALCRECT);
    EXPECT_EQ(height, k.height) << k.text.size() << " " << k.format;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, k.width) << k.text.size() << " " << k.format;
    EXPECT_EQ(r.bottom - r.top, k.height);
  }
  EXPECT_EQ(c.At(0, 0), 0u) << "DT_CALCRECT draws nothing";
}

TEST(DrawText, CentresInTheRectangleAndClipsUnlessNoClip) {
  Canvas c(100, 60, 24);
  Selected font(c.dc, Log(kGothic, -12));
  SetBkColor(c.dc, RGB(0, 0, 0));  // opaque: the cell box shows where the line went
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  Fill(c.dc, 0, 0, 100, 60, RGB(255, 255, 255));
  // The width of 81 leaves an odd remainder, which pins the rounding: (81 - 24) / 2 is 28, so the
  // line starts at 38.
  RECT r{10, 10, 91, 51};
  const int offset = DrawText(c.dc, u"ああ", 2, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT box = Ink(c, Bgr(255, 255, 255));
  EXPECT_EQ(box.left, 10 + (81 - 24) / 2);
  EXPECT_EQ(box.right - box.left, 24);
  EXPECT_EQ(box.top, 10 + (41 - tm.tmHeight) / 2);
  EXPECT_EQ(offset, box.bottom - 10) << "the offset from the top to the bottom of the text";

  Fill(c.dc, 0, 0, 100, 60, RGB(255, 255, 255));
  // Only 6 wide, so the 24-pixel line overhangs on both sides. Centred on 43, it spans 31 to 55:
  // clipping cuts that to 40 to 46, and DT_NOCLIP shows all of it.
  RECT small{40, 20, 46, 24};
  DrawText(c.dc, u"ああ", 2, &small, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  box = Ink(c, Bgr(255, 255, 255));
  EXPECT_EQ(box.left, 40);
  EXPECT_EQ(box.right, 46);
  EXPECT_EQ(box.bottom, 24);
  Fill(c.dc, 0, 0, 100, 60, RGB(255, 255, 255));
  DrawText(c.dc, u"ああ", 2, &small, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  box = Ink(c, Bgr(255, 255, 255));
  EXPECT_EQ(box.left, 43 - 12);
  EXPECT_EQ(box.right - box.left, 24);
}

TEST(DrawText, PrefixUnderlinesTheNextCharacter) {
  Canvas with(40, 20, 24), without(40, 20, 24);
  Selected a(with.dc, Log(kGothic, -12)), b(without.dc, Log(kGothic, -12));
  for (HDC dc : {with.dc, without.dc}) {
    Fill(dc, 0, 0, 40, 20, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
  }
  RECT r{0, 0, 40, 20};
  // Once the prefix is removed both calls draw the same three letters, so any pixel that differs
  // belongs to the underline.
  DrawText(with.dc, u"a&bc", 4, &r, 0);
  DrawText(without.dc, u"abc", 3, &r, 0);
  int differing = 0, first = -1, last = -1;
  // Scans row by row, so `first` and `last` are the ends of the line only if the differences lie
  // in one row. With advances of 6, that is 6 pixels in columns 6 to 11.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if (with.At(x, y) != without.At(x, y)) {
        ++differing;
        first = first < 0 ? x : first;
        last = x;
      }
  const int a_width = Extent(with.dc, u"a").cx, b_width = Extent(with.dc, u"b").cx;
  EXPECT_EQ(differing, b_width) << "one underline row under b";
  EXPECT_EQ(first, a_width);
  EXPECT_EQ(last, a_width + b_width - 1);
}

TEST(DrawText, RecordingDcLogsTextCallsWithTheirFont) {
  const Dib dib = MakeDib(40, 20, 24);
  // Declared before the DC and so destroyed after it: the section outlives the DC it is selected
  // into.
  const gdi::ScopedObject bitmap(dib.bitmap);
  const gdi::ScopedDC owned_dc(CreateRecordingDC());
  const HDC dc = owned_dc.get();
  SelectObject(dc, dib.bitmap);
  const LOGFONTW log = Log(kGothic, -12);
  const Selected font(dc, log);
  // Empties the log after the set-up, so the count below covers just the two text calls. It also
  // shows that DrawText is logged once, with no separate entry for the output it produces.
  ClearRecordedCalls(dc);
  RECT r{1, 2, 30, 18};
  // A length of -1 means the text runs to its null. The log is expected to hold it converted to
  // UTF-16 with the prefix character still in place, and its arguments are the rectangle's edges
  // followed by the format.
  DrawText(dc, "\x82\xA0&x", -1, &r, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  TextOut(dc, 3, 4, u"地図", 2);
  const std::vector<RecordedCall> calls = GetRecordedCalls(dc);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "DrawText");
  EXPECT_EQ(
      calls[0].args,
      (std::vector<int32_t>{1, 2, 30, 18, static_cast<int32_t>(DT_NOCLIP | DT_SINGLELINE | DT_VCENTER | DT_CENTER)}));
  EXPECT_EQ(calls[0].text, u"あ&x");
  EXPECT_EQ(calls[0].state.font, font.font.get());
  EXPECT_EQ(calls[1].function, "TextOut");
  EXPECT_EQ(calls[1].args, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(calls[1].text, u"地図");
}

TEST(Font, GetObjectGivesTheLogfontAndDeletedHandlesAreRefused) {
  LOGFONTA narrow{};
  narrow.lfHeight = -12;
  narrow.lfWeight = 200;
  narrow.lfCharSet = SHIFTJIS_CHARSET;
  // Six two-byte characters and a space make 13 bytes; the terminating null comes from the zeroed
  // struct.
  std::memcpy(narrow.lfFaceName, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", 13);
  HFONT font = CreateFontIndirect(&narrow);
  ASSERT_NE(font, 0u);
  EXPECT_EQ(GetObjectType(font), OBJ_FONT);
  LOGFONTW out{};
  // The font was created from the narrow struct but is read back as the wide one, so the face name
  // must have been converted from code page 932 to equal `kGothic`.
  ASSERT_EQ(GetObject(font, sizeof(out), &out), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(out.lfHeight, -12);
  EXPECT_EQ(out.lfWeight, 200);
  EXPECT_EQ(std::u16string_view(out.lfFaceName), kGothic);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(GetObject(font, sizeof(out), &out), 0);
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  EXPECT_EQ(SelectObject(dc.get(), font), 0u);
}

TEST(Text, OneFontDrawsOnManyThreadsAlike) {
  const LOGFONTW log = Log(kGothic, -14);
  const gdi::ScopedObject font(CreateFontIndirect(&log));
  // Each run makes its own canvas and DC, so the font handle is the one object the threads share.
  auto draw = [&font](std::vector<uint32_t>* pixels) {
    Canvas c(120, 20, 8, GreyRamp());
    Fill(c.dc, 0, 0, 120, 20, RGB(255, 255, 255));
    const gdi::ScopedSelection selected(c.dc, font.get());
    RECT r{0, 0, 120, 20};
    DrawText(c.dc, u"東京都千代田区丸の内", -1, &r, DT_SINGLELINE);
    *pixels = c.Pixels();
  };
  // Sized before any thread starts, so the element pointers stay valid, and each thread writes
  // only its own element. The results are read after all the joins.
  std::vector<std::vector<uint32_t>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back(draw, &result);
  for (std::thread& t : threads) t.join();
  std::vector<uint32_t> alone;
  draw(&alone);
  for (const auto& result : results) EXPECT_EQ(result, alone);
}

// Text on a small surface is the part of it a larger surface shows there,
// with glyphs beside, above, below and across every edge.
TEST(Text, TextOnASmallerSurfaceIsACropOfTheWholeText) {
  auto draw = [](const Canvas& c, int left, int top) {
    // Has to come before the origin moves: Fill takes logical coordinates, and after the shift its
    // rectangle would leave part of the canvas unpainted.
    Fill(c.dc, 0, 0, c.dib.width, c.dib.height, RGB(255, 255, 255));
    // Moves logical (left, top) to pixel (0, 0). With left = -12 the origin lands on column 12,
    // and the text at x = -9 starts in column 3.
    SetViewportOrgEx(c.dc, -left, -top, nullptr);
    SetBkMode(c.dc, TRANSPARENT);
    Selected font(c.dc, Log(kGothic, -19));
    // On the 96 x 96 canvas these cross the top left corner, lie inside, and run over the bottom
    // and right edges.
    for (const POINT at : {POINT{-9, -7}, POINT{30, 40}, POINT{2, 80}, POINT{60, 15}}) {
      RECT box{at.x, at.y, at.x + 200, at.y + 20};
      DrawTextW(c.dc, u"あ地図Wg|", -1, &box, DT_NOCLIP | DT_SINGLELINE);
    }
  };
  const std::vector<uint32_t> whole = ExpectEveryCropMatches(draw, 35);
  // Blank canvases would match one another as well, so the comparison proves something only if
  // some pixel is not white, which is index 255 in the grey ramp.
  EXPECT_NE(std::count(whole.begin(), whole.end(), 255u), static_cast<std::ptrdiff_t>(whole.size()))
      << "the text left ink";
}
