/*
 * Realises fonts, converts text to code points and back, and measures and paints lines of glyphs.
 * Measure gives each character a glyph, an advance and an underline flag in parallel arrays, and
 * PaintLine walks them with a pen moving along the baseline. Advances and underlines may be
 * changed between the two calls, but the arrays must stay as long as `chars`.
 */
#include "text_impl.h"

#include <base/utf16.h>
#include <gdi/dc.h>
#include <kernel/codepage.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace gdi {

RealizedFont& Font::Realized() {
  // The acquire pairs with the release store below, so a thread that sees the pointer also sees
  // the finished font behind it.
  if (RealizedFont* font = ready_.load(std::memory_order_acquire)) return *font;
  base::MutexLock guard(realize_lock_);
  // Another thread may have realised the font between the load above and taking the lock, so this
  // is tested again.
  if (!realized_) {
    realized_ = Realize(log);
    ready_.store(realized_.get(), std::memory_order_release);
  }
  return *realized_;
}

// The cast is unchecked: the DC's state.font must hold a Font.
Font& FontOf(const Dc& dc) { return static_cast<Font&>(*dc.state.font); }

std::u32string FromUtf16(const char16_t* text, int count) {
  std::u32string out;
  if (!text) return out;
  const size_t n = count < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(count);
  const std::u16string_view view(text, n);
  for (size_t i = 0; i < n;) {
    // NextCodePoint moves `i` past the one or two units it read, which is why the loop has no step
    // of its own.
    const char32_t c = base::NextCodePoint(view, &i);
    out.push_back(base::IsSurrogate(c) ? U'\uFFFD' : c);
  }
  return out;
}

std::optional<std::u32string> FromCp932(const char* text, int count) {
  // Null text is an empty line, not a failure; nullopt is kept for bytes that do not convert.
  if (!text) return std::u32string();
  const size_t n = count < 0 ? std::char_traits<char>::length(text) : static_cast<size_t>(count);
  const std::optional<std::u16string> wide = kernel::Cp932ToUtf16(std::string_view(text, n));
  if (!wide) return std::nullopt;
  return FromUtf16(wide->data(), static_cast<int>(wide->size()));
}

std::u16string ToUtf16(std::u32string_view text) {
  std::u16string out;
  for (char32_t c : text) base::AppendCodePoint(out, c);
  return out;
}

int TextLine::Width() const { return std::accumulate(advances.begin(), advances.end(), 0); }

TextLine Measure(RealizedFont& font, std::u32string_view chars) {
  TextLine line;
  line.chars = chars;
  line.glyphs.reserve(chars.size());
  line.advances.reserve(chars.size());
  for (char32_t c : chars) {
    const GlyphImage& glyph = font.Glyph(c);
    line.glyphs.push_back(&glyph);
    line.advances.push_back(glyph.advance);
  }
  line.underlined.assign(chars.size(), false);
  return line;
}

namespace {

// A frame turned by the escapement: `along` runs down the baseline, `down` towards the bottom of the cell.
struct Frame {
  double x, y;  // the origin, in device pixels
  // The device steps for one pixel along and one pixel down.
  double ax, ay;
  double dx, dy;

  // Turned by 90 degrees, (ax, ay) is (0, -1) and (dx, dy) is (1, 0), so At(10, 2) from an origin
  // of (100, 100) is the point (102, 90), in fixed units.
  FixedPoint At(double a, double d) const {
    return FixedPoint{std::llround((x + a * ax + d * dx) * kFixedOne), std::llround((y + a * ay + d * dy) * kFixedOne)};
  }
  // Fills [a0, a1) along and [d0, d1) down.
  void Fill(const Target& target, double a0, double a1, double d0, double d1, const Paint& paint) const {
    FillContours(target, {{At(a0, d0), At(a1, d0), At(a1, d1), At(a0, d1)}}, false, paint);
  }
};

void PaintGlyph(const Target& target, const GlyphImage& glyph, int64_t pen_x, int64_t pen_y, const Paint& paint) {
  const int64_t left = pen_x + glyph.left;
  // glyph.top counts upwards from the baseline at pen_y to the glyph's first row.
  const int64_t top = pen_y - glyph.top;
  // A glyph beside the clip or above or below it paints nothing.
  if (left >= target.right || left + glyph.width <= target.left) return;
  // The clip's rows, counted from the glyph's top: with top 4, 12 rows and a clip from 10 to 14,
  // rows 6 to 9 are painted. Columns are passed on to PaintSpan unclipped.
  const int64_t first = std::max<int64_t>(0, target.top - top);
  const int64_t last = std::min<int64_t>(glyph.rows, target.bottom - top);
  for (const GlyphRun& run : glyph.runs) {
    if (run.row < first || run.row >= last) continue;
    PaintSpan(target, top + run.row, left + run.left, left + run.right, paint);
  }
}

}  // namespace

void PaintLine(const Dc& dc, const Target& target, RealizedFont& font, const TextLine& line, double x, double y,
               bool opaque) {
  const FontMetrics& m = font.Metrics();
  const double angle = font.Angle();
  const Frame frame{x, y, std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle)};
  const Surface& surface = target.surface;
  const int width = line.Width();
  // The whole box goes down before the first glyph, so no cell's background covers a neighbour's
  // overhang. Advances given by a caller can sum to 0 or less, which leaves no box.
  if (opaque && width > 0) {
    Paint background;
    background.fg = ColorToPixel(surface, dc.state.bk_color);
    frame.Fill(target, 0, width, 0, m.height, background);
  }
  Paint text;
  text.fg = ColorToPixel(surface, dc.state.text_color);
  double pen = 0;
  for (size_t i = 0; i < line.chars.size(); ++i) {
    const GlyphImage& glyph = *line.glyphs[i];
    // The pen stays unrounded and each glyph's baseline point is rounded by itself, so rounding
    // errors do not add up along a turned line.
    const double base_x = x + pen * frame.ax + m.ascent * frame.dx;
    const double base_y = y + pen * frame.ay + m.ascent * frame.dy;
    PaintGlyph(target, glyph, std::llround(base_x), std::llround(base_y), text);
    // The underline is one pixel thick and starts one pixel below the baseline; it ends where the
    // next character's begins, so a run of them joins up.
    if (line.underlined[i]) frame.Fill(target, pen, pen + line.advances[i], m.ascent + 1, m.ascent + 2, text);
    pen += line.advances[i];
  }
  // The callback gets the width and height before turning, and is called even when the clip hid
  // the whole line.
  if (dc.on_text && !line.chars.empty()) dc.on_text(PrintedText{x, y, width, m.height, m.ascent, ToUtf16(line.chars)});
}

}  // namespace gdi
