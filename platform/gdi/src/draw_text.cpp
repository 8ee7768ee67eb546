// DrawText: prefixes, line splitting and word breaking, alignment in the
// rectangle, and measuring with DT_CALCRECT.
#include "text_impl.h"

#include <gdi/dc.h>
#include <gdi/region.h>

#include <algorithm>

using namespace gdi;

namespace {

// Plain division rounds towards zero, which would shift text larger than its rectangle differently
// from text that fits. Here -3 gives -2, where -3 / 2 gives -1.
int64_t FloorHalf(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Removes prefix marks: "&&" is "&", "&x" is x underlined, a last lone "&" goes.
std::pair<std::u32string, std::vector<bool>> StripPrefixes(std::u32string_view text) {
  // Both results keep the same length, one flag for each character left: "A&&B&C&" becomes "A&BC"
  // with only the C marked.
  std::u32string chars;
  std::vector<bool> underlined;
  for (size_t i = 0; i < text.size(); ++i) {
    bool mark = false;
    if (text[i] == U'&') {
      if (++i == text.size()) break;
      mark = text[i] != U'&';
    }
    chars.push_back(text[i]);
    underlined.push_back(mark);
  }
  return {std::move(chars), std::move(underlined)};
}

// Full-width text starts with the CJK radicals; everything from there up is
// taken as full-width.
constexpr char32_t kFirstFullWidth = 0x2E80;
bool Wide(char32_t c) { return c >= kFirstFullWidth; }

// A line may break after a space, or between two characters when either is full-width.
bool BreakBefore(const TextLine& line, size_t i) {
  // The test of i comes first because the character before it is read; i must also be less than
  // the line's length.
  return i > 0 && (line.chars[i - 1] == U' ' || Wide(line.chars[i - 1]) || Wide(line.chars[i]));
}

// Copies characters from up to but not including to. The four arrays run in parallel and must be
// equally long, or the iterators would pass an end.
TextLine Slice(const TextLine& line, size_t from, size_t to) {
  TextLine out;
  out.chars = line.chars.substr(from, to - from);
  out.glyphs.assign(line.glyphs.begin() + static_cast<ptrdiff_t>(from),
                    line.glyphs.begin() + static_cast<ptrdiff_t>(to));
  out.advances.assign(line.advances.begin() + static_cast<ptrdiff_t>(from),
                      line.advances.begin() + static_cast<ptrdiff_t>(to));
  out.underlined.assign(line.underlined.begin() + static_cast<ptrdiff_t>(from),
                        line.underlined.begin() + static_cast<ptrdiff_t>(to));
  return out;
}

// Spaces where a line was broken are not drawn.
TextLine TrimTrailingSpaces(TextLine line) {
  while (!line.chars.empty() && line.chars.back() == U' ') {
    line.chars.pop_back();
    line.glyphs.pop_back();
    line.advances.pop_back();
    line.underlined.pop_back();
  }
  return line;
}

// Greedy breaking: a line takes characters while they fit in `width`; a word
// wider than the line stays whole on its own line.
void BreakLine(const TextLine& line, int64_t width, std::vector<TextLine>* out) {
  // With width 30 and 10 for each character, "ab cd" fills the line at the space, overflows at c
  // and steps back to the break before it, giving "ab" and "cd".
  size_t start = 0;
  while (start < line.chars.size()) {
    int64_t used = 0;
    size_t end = start, last_break = start;
    while (end < line.chars.size()) {
      // Noted before the overflow test, so a break directly before the character that does not fit
      // can still be used.
      if (end > start && BreakBefore(line, end)) last_break = end;
      // Spaces never overflow, as they are trimmed at a break. Without an earlier break the word
      // runs on past the width until one turns up.
      if (end > start && used + line.advances[end] > width && line.chars[end] != U' ' && last_break > start) break;
      used += line.advances[end];
      ++end;
    }
    // When the loop reached the end of the text, the rest fits or cannot be broken and is taken
    // whole.
    if (end < line.chars.size()) end = last_break;
    out->push_back(TrimTrailingSpaces(Slice(line, start, end)));
    start = end;
    while (start < line.chars.size() && line.chars[start] == U' ') ++start;
  }
}

// Measures the whole text once and then cuts it into lines, so the slices reuse its glyphs and
// advances. At least one line is returned, even for empty text.
std::vector<TextLine> LayOut(RealizedFont& font, std::u32string_view text, const RECT& rect, UINT format) {
  TextLine all;
  if (!(format & DT_NOPREFIX) && text.find(U'&') != std::u32string_view::npos) {
    auto [chars, underlined] = StripPrefixes(text);
    // Prefixes are removed before measuring, so the marks take no width; the flags then replace
    // those from Measure and match its characters one to one.
    all = Measure(font, chars);
    all.underlined = std::move(underlined);
  } else {
    all = Measure(font, text);
  }
  std::vector<TextLine> lines;
  const bool breaks = all.chars.find_first_of(U"\r\n") != std::u32string::npos;
  // DT_SINGLELINE wins over both line breaks and word breaking, and leaves any CR and LF
  // characters in the line.
  if ((format & DT_SINGLELINE) || (!breaks && !(format & DT_WORDBREAK))) {
    lines.push_back(std::move(all));
    return lines;
  }
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < all.chars.size() && all.chars[end] != U'\r' && all.chars[end] != U'\n') ++end;
    const TextLine line = Slice(all, start, end);
    // An empty line skips BreakLine, which would add nothing for it, and is pushed as it is to
    // keep its height.
    if (format & DT_WORDBREAK && !line.chars.empty())
      BreakLine(line, int64_t{rect.right} - rect.left, &lines);
    else
      lines.push_back(line);
    // Tested after the push, so text ending in a line break gets a last empty line: "a\n" gives
    // two lines.
    if (end == all.chars.size()) break;
    // CR LF counts as one break, but LF CR as two.
    start = end + (all.chars[end] == U'\r' && end + 1 < all.chars.size() && all.chars[end + 1] == U'\n' ? 2 : 1);
  }
  return lines;
}

// Both DrawText entry points end here. The layout is done in logical units, and positions are
// converted to device pixels only for the clip and for painting.
int DrawChars(HDC handle, std::u32string_view text, RECT* rect, UINT format) {
  DcLock lock(handle);
  if (!lock || !rect) return 0;
  Dc& dc = *lock;
  dc.Record("DrawText", {rect->left, rect->top, rect->right, rect->bottom, static_cast<int32_t>(format)}, nullptr, 0,
            dc.log ? ToUtf16(text) : std::u16string());
  RealizedFont& font = FontOf(dc).Realized();
  const std::vector<TextLine> lines = LayOut(font, text, *rect, format);
  const int line_height = font.Metrics().height;
  const int64_t total = int64_t{line_height} * static_cast<int64_t>(lines.size());
  // Only right and bottom change, and nothing is painted. Word breaking has already used the old
  // width, so a word wider than that makes the rectangle grow.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const TextLine& line : lines) widest = std::max(widest, line.Width());
    rect->right = ClampToLong(int64_t{rect->left} + widest);
    rect->bottom = ClampToLong(rect->top + total);
    return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
  }
  int64_t top = rect->top;
  const bool single = format & DT_SINGLELINE;
  // Vertical alignment works for DT_SINGLELINE alone. A 13-high line in a rectangle from 0 to 20
  // starts at 3.
  if (single && (format & DT_VCENTER))
    top = rect->top + FloorHalf(int64_t{rect->bottom} - rect->top - line_height);
  else if (single && (format & DT_BOTTOM))
    top = int64_t{rect->bottom} - line_height;
  Target target = TargetOf(dc);
  // The rectangle narrows the clip that the context already has and does not replace it; the
  // surface stays the same.
  if (!(format & DT_NOCLIP)) {
    const RectList box = RectListOf(ClampToLong(dc.ToDeviceX(rect->left)), ClampToLong(dc.ToDeviceY(rect->top)),
                                    ClampToLong(dc.ToDeviceX(rect->right)), ClampToLong(dc.ToDeviceY(rect->bottom)));
    target = Target(target.surface, CombineRectLists(target.clip, box, RGN_AND));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const int width = lines[i].Width();
    int64_t left = rect->left;
    // Each line is aligned by its own width, and one wider than the rectangle sticks out on both
    // sides when centred.
    if (format & DT_CENTER)
      left = rect->left + FloorHalf(int64_t{rect->right} - rect->left - width);
    else if (format & DT_RIGHT)
      left = int64_t{rect->right} - width;
    const int64_t y = top + int64_t{line_height} * static_cast<int64_t>(i);
    PaintLine(dc, target, font, lines[i], static_cast<double>(dc.ToDeviceX(left)), static_cast<double>(dc.ToDeviceY(y)),
              dc.state.bk_mode == OPAQUE);
  }
  // For a single line centred or at the bottom, the result is the distance from the rectangle's
  // top to the text's bottom: 3 + 13 = 16 in the example above. Otherwise it is the height of all
  // lines.
  const int64_t result = single && (format & (DT_VCENTER | DT_BOTTOM)) ? top + line_height - rect->top : total;
  return static_cast<int>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

}  // namespace

int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format) {
  // A null text is accepted only with a count of 0, and -1 is the one negative count let through.
  if (count < -1 || (count != 0 && !text)) return 0;
  return DrawChars(dc, FromUtf16(text, count), rect, format);
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  if (count < -1 || (count != 0 && !text)) return 0;
  const std::optional<std::u32string> chars = FromCp932(text, count);
  // Text that fails to convert returns 0 before the context is locked, so nothing is recorded.
  return chars ? DrawChars(dc, *chars, rect, format) : 0;
}
