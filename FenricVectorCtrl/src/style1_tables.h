// Fixed tables of the style-1 renderer: scale indexes, the casing colour,
// line widths and the scales at which each kind of road is drawn.
#pragma once

#include <cstdint>
#include <optional>

namespace fenric_vector {

// The index of a real scale: 0 for 1:781 ... 13 for 1:6,400,000, -1 for any other.
int ScaleIndexOf(int32_t real_scale);

// The palette entry of road casings and polygon outlines at a scale index.
int CasingColorEntry(int scale_index);

// Widths of a cased polyline in tenths of an output pixel.
struct CasedLineWidths {
  int casing;
  int inner;
};
// None at scale index -1, which has no column in the width table.
std::optional<CasedLineWidths> CasedLineWidthsAt(int scale_index, int pen_width);

// Width in tenths of an output pixel of a polyline that is not cased.
int PlainLineWidth(uint8_t object_class);

// Whether a cased polyline of `code` is drawn at a scale index. Roads whose
// code bits 0-2 are 7 have no row, and scale index -1 no column: never drawn.
bool RoadDrawnAt(uint8_t code, int scale_index);

// Tenths of an output pixel to pixels of a drawing whose unit is
// `unit_width` pixels wide (the output picture's unit is 320), truncated at
// each step.
constexpr int PenPixels(int tenths, int unit_width) { return tenths * unit_width / 320 / 10; }
// The same on the three-times canvas.
constexpr int CanvasPenWidth(int tenths) { return PenPixels(tenths, 960); }

}  // namespace fenric_vector
