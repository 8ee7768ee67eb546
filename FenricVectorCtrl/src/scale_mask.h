// Scale masks: at which of the fourteen real scales map data exist at a
// point, from the scale-mask maps of the point's 8 x 5 1/3 degree block and
// of its primary mesh.
//
// A map (big-endian): a date (bytes 0-1), bytes 2-7 not read, S (byte 8, the
// scale identifier of the area the map covers), bytes 9-10 not read, a 32-bit
// level mask (bytes 11-14), then for each set bit i from 31 down a bitmap of
// 2^(S - i) x 2^(S - i) cells, cell (c, r) from the south-west being bit
// c + r x side, most significant bit first, padded to 4 bytes. A map whose
// bitmaps would have a side below 1 or above 2^15, or run past the body, is
// refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "mesh_key.h"

namespace fenric_vector {

class ScaleMaskMap {
 public:
  // Nothing when the body breaks a bound.
  static std::optional<ScaleMaskMap> Parse(const uint8_t* body, size_t length);

  uint8_t area_scale_id() const { return area_scale_id_; }
  uint32_t level_mask() const { return level_mask_; }
  // Whether cell (c, r) of level i is set; false for an absent level or a
  // cell outside its bitmap.
  bool Has(int level, int64_t column, int64_t row) const;

 private:
  struct Level {
    size_t offset = 0;
    int64_t side = 0;
  };
  uint8_t area_scale_id_ = 0;
  uint32_t level_mask_ = 0;
  Level levels_[32];
  std::vector<uint8_t> bitmaps_;
};

// Maps by mesh key; an entry without a map means the server has none (404).
// An insertion that finds 30 or more entries first removes the 10 oldest,
// entries without a map before any map.
class ScaleMaskCache {
 public:
  static constexpr size_t kTrimAt = 30;
  static constexpr size_t kTrimCount = 10;

  void Insert(const MeshKey& key, std::optional<ScaleMaskMap> map);
  bool Contains(const MeshKey& key) const { return entries_.count(key) != 0; }
  // The entry of a key: null when absent; an empty optional for "no map".
  const std::optional<ScaleMaskMap>* Find(const MeshKey& key) const;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    uint64_t order;
    std::optional<ScaleMaskMap> map;
  };
  std::map<MeshKey, Entry> entries_;
  uint64_t next_order_ = 0;
};

// The mesh keys of the maps that answer a point (X, Y in unit codes): the
// block key at scale identifier 13 and the primary-mesh key at 10.
struct ScaleMaskKeys {
  MeshKey block;
  MeshKey primary;
};
std::optional<ScaleMaskKeys> ScaleMaskKeysOf(int32_t x, int32_t y);

// The mask of a point whose two maps are both cached: bit n for the real
// scale 781 x 2^n. 1:3,200,000 and 1:6,400,000 are always there; the block
// map's level-10 cell adds 1:100,000 to 1:1,600,000 and its level-7 cell
// 1:6,250 to 1:100,000; the primary map's level-4 cell adds 1:781 to 1:3,125.
std::optional<uint32_t> ComputeScaleMask(const ScaleMaskCache& cache, int32_t x, int32_t y);

}  // namespace fenric_vector
