/*
 * Turns the wanted scale into a table index and walks the mask upward first, since that result is
 * also the fallback when zooming in.
 */
#include <location/fit_scale.h>
#include <map_window/scale_table.h>

namespace location {

namespace {

bool Available(DWORD mask, int index) { return (mask >> index) & 1; }

}  // namespace

LONG FitRealScaleToMask(DWORD mask, LONG wanted, LONG current) {
  if (wanted == 0) wanted = current;
  const int index = map_window::RealScaleToIndex(wanted);
  constexpr int kLargest = map_window::kScaleCount - 1;

  // The last index is taken untested; an index below zero starts at 0.
  int up = index < 0 ? 0 : index;
  while (up < kLargest && !Available(mask, up)) ++up;
  const LONG upward = map_window::IndexToRealScale(up);
  if (wanted >= current) return upward;

  for (int down = index; down >= 0; --down) {
    if (Available(mask, down)) return map_window::IndexToRealScale(down);
  }
  return upward;
}

}  // namespace location
