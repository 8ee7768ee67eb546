#include <map_window/scale_table.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace map_window {
namespace {

constexpr std::array<LONG, kScaleCount> kRealScales = {781,    1562,   3125,   6250,   12500,   25000,   50000,
                                                       100000, 200000, 400000, 800000, 1600000, 3200000, 6400000};

}  // namespace

int RealScaleToIndex(LONG real_scale) {
  const auto* found = std::find(kRealScales.begin(), kRealScales.end(), real_scale);
  return found == kRealScales.end() ? -1 : static_cast<int>(std::distance(kRealScales.begin(), found));
}

LONG IndexToRealScale(int index) {
  return index >= 0 && index < kScaleCount ? kRealScales[static_cast<size_t>(index)] : -1;
}

}  // namespace map_window
