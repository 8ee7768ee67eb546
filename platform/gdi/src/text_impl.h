// Font objects and the pieces the text calls share: turning the callers' text
// into characters, measuring it with the DC's font, and painting a line of
// glyphs (with its background box and underlines) through the DC's clip.
#pragma once

#include <base/mutex.h>
#include <gdi/text.h>

#include "dc_paint.h"
#include "font_engine.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace gdi {

struct Font : Object {
  static constexpr DWORD kType = OBJ_FONT;
  explicit Font(const LOGFONTW& log) : Object(kType), log(log) {}
  int Describe(int size, void* buffer) const override { return CopyOut(log, size, buffer); }
  // Matched and scaled on first use.
  RealizedFont& Realized();

  const LOGFONTW log;

 private:
  // Guards the first realisation; once `ready_` is set it is never taken
  // again. A plain mutex rather than a once flag: finishing a once flag wakes
  // possible waiters with a system call, and drawing creates many fonts.
  base::Mutex realize_lock_;
  std::shared_ptr<RealizedFont> realized_ GUARDED_BY(realize_lock_);
  std::atomic<RealizedFont*> ready_{nullptr};
};

// The font selected into the DC (a new DC's is the stock SYSTEM_FONT).
Font& FontOf(const Dc& dc);

// Text as code points: UTF-16 (`count` units, -1 up to a 0; unpaired
// surrogates become U+FFFD), or code page 932 bytes (nullopt when invalid).
std::u32string FromUtf16(const char16_t* text, int count);
std::optional<std::u32string> FromCp932(const char* text, int count);
std::u16string ToUtf16(std::u32string_view text);

// A line of text ready to paint: characters, their glyphs (valid while the
// font is), their advances, and which are underlined.
struct TextLine {
  std::u32string chars;
  std::vector<const GlyphImage*> glyphs;
  std::vector<int> advances;
  std::vector<bool> underlined;
  int Width() const;
};

TextLine Measure(RealizedFont& font, std::u32string_view chars);

// Paints `line` with the top-left corner of its cell (the corner the font's
// escapement turns the line about) at device point (x, y): the cell box in the background
// colour when `opaque`, then the glyphs and underlines in the text colour.
void PaintLine(const Dc& dc, const Target& target, RealizedFont& font, const TextLine& line, double x, double y,
               bool opaque);

}  // namespace gdi
