/*
 * Translates between real scales and their table indexes, answering -1 for an index outside the
 * table; the assertions tie the header's constants to the shared table.
 */
#include <map_window/scale_table.h>

#include <map_scales/map_scales.h>

namespace map_window {

static_assert(kScaleCount == map_scales::kRealScales.size());
static_assert(kMinRealScale == map_scales::kRealScales.front() && kMaxRealScale == map_scales::kRealScales.back());

int RealScaleToIndex(LONG real_scale) { return map_scales::IndexOf(real_scale); }

LONG IndexToRealScale(int index) {
  return index >= 0 && index < kScaleCount ? map_scales::kRealScales[static_cast<size_t>(index)] : -1;
}

}  // namespace map_window
