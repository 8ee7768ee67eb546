// Feeds arbitrary bytes to the scale-mask parser; a map that parses answers
// cell queries of every level, inside and outside its bitmaps, and the mask
// of points around its area.
#include <cstdint>
#include <cstdlib>

#include "scale_mask.h"

namespace fenric_vector {
namespace {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace
}  // namespace fenric_vector

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fenric_vector;
  const std::optional<ScaleMaskMap> map = ScaleMaskMap::Parse(data, size);
  if (!map) return 0;
  Check(size >= 15);
  for (int level = -1; level <= 32; ++level) {
    for (int64_t cell : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{255}, int64_t{1} << 15, int64_t{1} << 40}) {
      map->Has(level, cell, cell);
      map->Has(level, 0, cell);
    }
  }
  // The map as both maps of Tokyo Station's point and of its neighbours.
  ScaleMaskCache cache;
  const int32_t x = 139767 * 1024 / 1000, y = 35681 * 1536 / 1000;
  for (int32_t dx : {-4096, 0, 4096}) {
    const std::optional<ScaleMaskKeys> keys = ScaleMaskKeysOf(x + dx, y);
    if (!keys) continue;
    cache.Insert(keys->block, map);
    cache.Insert(keys->primary, map);
    const std::optional<uint32_t> mask = ComputeScaleMask(cache, x + dx, y);
    Check(mask && (*mask & 0x3000) == 0x3000 && (*mask & ~0x3FFFu) == 0);
  }
  return 0;
}
