/*
 * Picks drawing values by scale index, where a larger index is a coarser scale. Index -1, an
 * unknown scale, still gets a casing colour but no cased widths and no road.
 */
#include "style1_tables.h"

#include <map_scales/map_scales.h>

#include <array>

namespace fenric_vector {

namespace {

// The largest scale index at which a road is drawn, by code bits 0-2.
constexpr std::array<int, 7> kRoadLastScale = {13, 13, 13, 6, 6, 5, 4};

}  // namespace

int ScaleIndexOf(int32_t real_scale) { return map_scales::IndexOf(real_scale); }

int CasingColorEntry(int scale_index) {
  if (scale_index <= 1) return 135;  // -1, 0 and 1
  if (scale_index == 2) return 137;
  return 139;
}

std::optional<CasedLineWidths> CasedLineWidthsAt(int scale_index, int pen_width) {
  if (scale_index < 0) return std::nullopt;
  const bool wide = pen_width == 2;
  if (scale_index <= 4) return wide ? CasedLineWidths{46, 28} : CasedLineWidths{34, 20};
  if (scale_index <= 6) return wide ? CasedLineWidths{34, 20} : CasedLineWidths{20, 10};
  return CasedLineWidths{20, 10};
}

int PlainLineWidth(uint8_t object_class) { return object_class == 79 ? 8 : 10; }

// Code 0x0B has row 3, whose last scale is 6, so it is drawn at indexes 0 to 6. The row test must
// precede the table read, since the mask can give 7, one past the last row.
bool RoadDrawnAt(uint8_t code, int scale_index) {
  const size_t row = code & 7;
  return scale_index >= 0 && row < kRoadLastScale.size() && scale_index <= kRoadLastScale[row];
}

}  // namespace fenric_vector
