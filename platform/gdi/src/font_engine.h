// Realised fonts: a LOGFONT matched to a font file through fontconfig (with
// the aliases in data/fonts/zendranet-fonts.conf) and scaled by FreeType. A
// realised font measures characters and renders them as monochrome glyph
// bitmaps, already turned by the escapement and slanted for simulated italic.
// Realised fonts are shared by every font object with the same match and
// scale, and their glyphs are kept once rendered; the fonts of the last few
// dozen descriptions are kept by description, so realising one of them again
// makes no system call. All FreeType work happens under one process-wide lock.
#pragma once

#include <gdi/text.h>

#include <memory>
#include <string>
#include <vector>

namespace gdi {

struct FontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
};

// A run of set pixels in a glyph image: columns [left, right) of row `row`.
struct GlyphRun {
  int row = 0;
  int left = 0;
  int right = 0;
};

// A glyph image: `rows` rows of `width` pixels, kept as its runs of set pixels
// (by row, then left to right), placed with its top-left at
// (pen.x + left, pen.y - top) in device pixels (y down).
struct GlyphImage {
  int advance = 0;  // along the baseline, in pixels
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<GlyphRun> runs;
};

class RealizedFont {
 public:
  virtual ~RealizedFont() = default;
  virtual const FontMetrics& Metrics() const = 0;
  // The glyph of one character; stays valid as long as the font does.
  virtual const GlyphImage& Glyph(char32_t character) = 0;
  // The escapement in radians, counter-clockwise.
  virtual double Angle() const = 0;
};

// Never null: a font whose face cannot be found falls back to fontconfig's best match.
std::shared_ptr<RealizedFont> Realize(const LOGFONTW& font);

// The fontconfig file with our face-name aliases: the first that exists of
// <folder of libzn_gdi>/../data/fonts/zendranet-fonts.conf (an install root
// or the build tree, whose bin/ and data/ mirror it) and the same file in the
// source tree this library was built from.
std::string FontConfigFile();

}  // namespace gdi
