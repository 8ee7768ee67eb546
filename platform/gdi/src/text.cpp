// Font creation, text metrics and extents, TextOut and ExtTextOut.
#include "text_impl.h"

#include <gdi/dc.h>
#include <gdi/region.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

using namespace gdi;

namespace {

// Where the top-left corner of a line's cell goes for a reference point and alignment.
void AlignedOrigin(const Dc& dc, RealizedFont& font, int x, int y, int width, double* ox, double* oy) {
  const UINT align = dc.state.text_align;
  const FontMetrics& m = font.Metrics();
  double along = 0, down = 0;
  const int half_width = width / 2;  // a centred line starts on a whole pixel
  // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so the wider value is
  // compared whole and first; testing single bits would take centred text for right-aligned.
  if ((align & TA_CENTER) == TA_CENTER)
    along = -half_width;
  else if (align & TA_RIGHT)
    along = -width;
  if ((align & TA_BASELINE) == TA_BASELINE)
    down = -m.ascent;
  else if (align & TA_BOTTOM)
    down = -m.height;
  const double angle = font.Angle();
  *ox = static_cast<double>(dc.ToDeviceX(x)) + along * std::cos(angle) + down * std::sin(angle);
  *oy = static_cast<double>(dc.ToDeviceY(y)) - along * std::sin(angle) + down * std::cos(angle);
}

// The common body of the TextOut and ExtTextOut calls. `function` is the name recorded and also
// decides which arguments are recorded with it. When `dx` is given it must hold one advance for
// each element of `chars`, which the ExtTextOut callers check beforehand.
BOOL ExtTextOutChars(HDC handle, int x, int y, UINT options, const RECT* rect, std::u32string_view chars, const INT* dx,
                     const char* function) {
  DcLock lock(handle);
  if (!lock) return FALSE;
  Dc& dc = *lock;
  // TextOut logs its point; ExtTextOut adds its options and rectangle.
  const std::u16string recorded = dc.log ? ToUtf16(chars) : std::u16string();
  const auto flags = static_cast<int32_t>(options);
  if (std::string_view(function) == "TextOut")
    dc.Record(function, {x, y}, nullptr, 0, recorded);
  else if (rect)
    dc.Record(function, {x, y, flags, rect->left, rect->top, rect->right, rect->bottom}, nullptr, 0, recorded);
  else
    dc.Record(function, {x, y, flags}, nullptr, 0, recorded);
  RealizedFont& font = FontOf(dc).Realized();
  TextLine line = Measure(font, chars);
  // The caller's advances replace the font's before Width is taken, so alignment and the
  // background box follow the caller's spacing.
  if (dx) std::copy_n(dx, chars.size(), line.advances.begin());
  Target target = TargetOf(dc);
  if (rect) {
    const RectList box = RectListOf(ClampToLong(dc.ToDeviceX(rect->left)), ClampToLong(dc.ToDeviceY(rect->top)),
                                    ClampToLong(dc.ToDeviceX(rect->right)), ClampToLong(dc.ToDeviceY(rect->bottom)));
    // The rectangle is filled before the line is painted, so that the text ends up on top of it.
    if (options & ETO_OPAQUE) {
      Paint background;
      background.fg = ColorToPixel(target.surface, dc.state.bk_color);
      for (const RECT& r : box) PaintRect(target, r.left, r.top, r.right, r.bottom, background);
    }
    // Intersecting means the rectangle can narrow the DC's clip for the text but not widen it.
    if (options & ETO_CLIPPED) target = Target(target.surface, CombineRectLists(target.clip, box, RGN_AND));
  }
  double ox, oy;
  AlignedOrigin(dc, font, x, y, line.Width(), &ox, &oy);
  // The cell box behind the text depends on bk_mode alone and ETO_OPAQUE on the rectangle alone,
  // so a call may paint both, one or neither.
  PaintLine(dc, target, font, line, ox, oy, dc.state.bk_mode == OPAQUE);
  return TRUE;
}

// The height is that of the font's cell, whatever the characters, so empty text measures 0 wide
// but still one cell high.
BOOL ExtentOf(HDC handle, std::u32string_view chars, SIZE* size) {
  DcLock lock(handle);
  if (!lock || !size) return FALSE;
  RealizedFont& font = FontOf(*lock).Realized();
  *size = SIZE{Measure(font, chars).Width(), font.Metrics().height};
  return TRUE;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return 0;
  // The Font keeps its own copy of the description and is matched on first use, so the caller's
  // structure need not outlive the call.
  return Add(std::make_shared<Font>(*font));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return 0;
  LOGFONTW wide{};
  static_assert(offsetof(LOGFONTA, lfFaceName) == offsetof(LOGFONTW, lfFaceName));
  // The fields before the face name are copied as one block, which the equal offsets asserted
  // above make possible; only the name needs converting.
  std::memcpy(&wide, font, offsetof(LOGFONTA, lfFaceName));
  // The search ends at LF_FACESIZE, so a name that fills its array without a terminating 0 is read
  // no further.
  const size_t length = std::find(font->lfFaceName, font->lfFaceName + LF_FACESIZE, '\0') - font->lfFaceName;
  const std::optional<std::u32string> face = FromCp932(font->lfFaceName, static_cast<int>(length));
  if (!face) return 0;
  // One unit is held back so that the last element of the zeroed array stays 0 and ends the name.
  const std::u16string name = ToUtf16(*face).substr(0, LF_FACESIZE - 1);
  std::copy(name.begin(), name.end(), wide.lfFaceName);
  return CreateFontIndirectW(&wide);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  DcLock lock(dc);
  if (!lock || !metrics) return FALSE;
  Font& font = FontOf(*lock);
  // Sizes come from the realised font, which this call may be the first to need. Weight, style,
  // pitch and character set further down repeat what was asked for at creation, not what the match
  // found.
  const FontMetrics& m = font.Realized().Metrics();
  *metrics = TEXTMETRICW{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmInternalLeading = m.internal_leading;
  metrics->tmAveCharWidth = m.ave_char_width;
  metrics->tmMaxCharWidth = m.max_char_width;
  // FW_DONTCARE is a request, not a weight, so it is reported as FW_NORMAL.
  metrics->tmWeight = font.log.lfWeight == FW_DONTCARE ? FW_NORMAL : font.log.lfWeight;
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = u' ';
  metrics->tmLastChar = u'\uFFFF';
  metrics->tmDefaultChar = u'\u30FB';
  metrics->tmBreakChar = u' ';
  metrics->tmItalic = font.log.lfItalic ? 1 : 0;
  metrics->tmUnderlined = font.log.lfUnderline ? 1 : 0;
  metrics->tmStruckOut = font.log.lfStrikeOut ? 1 : 0;
  metrics->tmPitchAndFamily = font.log.lfPitchAndFamily;
  metrics->tmCharSet = font.log.lfCharSet;
  return TRUE;
}

UINT SetTextAlign(HDC dc, UINT align) {
  DcLock lock(dc);
  if (!lock) return GDI_ERROR;
  lock->Record("SetTextAlign", {static_cast<int32_t>(align)});
  return std::exchange(lock->state.text_align, align);
}

UINT GetTextAlign(HDC dc) {
  DcLock lock(dc);
  // An alignment of 0 is valid (TA_LEFT with TA_TOP), so failure needs GDI_ERROR to be told apart.
  return lock ? lock->state.text_align : GDI_ERROR;
}

BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size) {
  // A negative count is refused here, although FromUtf16 would read it as text up to a 0. Null
  // text passes with a count of 0 and measures as empty.
  if (count < 0 || (count > 0 && !text)) return FALSE;
  return ExtentOf(dc, FromUtf16(text, count), size);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size) {
  if (count < 0 || (count > 0 && !text)) return FALSE;
  const std::optional<std::u32string> chars = FromCp932(text, count);
  // Invalid code page 932 bytes fail the call before the DC is locked, and *size keeps its old
  // value.
  return chars && ExtentOf(dc, *chars, size);
}

BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count) {
  if (count < 0 || (count > 0 && !text)) return FALSE;
  return ExtTextOutChars(dc, x, y, 0, nullptr, FromUtf16(text, count), nullptr, "TextOut");
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count) {
  if (count < 0 || (count > 0 && !text)) return FALSE;
  const std::optional<std::u32string> chars = FromCp932(text, count);
  return chars && ExtTextOutChars(dc, x, y, 0, nullptr, *chars, nullptr, "TextOut");
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const INT* dx) {
  // Null text with a count of 0 goes through, so a caller can fill just the rectangle with
  // ETO_OPAQUE.
  if (count > 0 && !text) return FALSE;
  // Three units holding one surrogate pair give 2 characters: with `dx` the call fails, without it
  // the text is drawn.
  const std::u32string chars = FromUtf16(text, static_cast<int>(count));
  // Advances come one per character: text with surrogate pairs cannot take them.
  if (dx && chars.size() != count) return FALSE;
  return ExtTextOutChars(dc, x, y, options, rect, chars, dx, "ExtTextOut");
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx) {
  if (count > 0 && !text) return FALSE;
  // Four bytes holding one two-byte character give 3 characters, which again fails only when `dx`
  // is given.
  const std::optional<std::u32string> chars = FromCp932(text, static_cast<int>(count));
  // Advances come one per character: text with two-byte characters cannot take them.
  if (!chars || (dx && chars->size() != count)) return FALSE;
  return ExtTextOutChars(dc, x, y, options, rect, *chars, dx, "ExtTextOut");
}
