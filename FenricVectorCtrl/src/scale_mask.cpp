/*
 * Parses scale-mask maps into level bitmaps, keeps them in a trimmed cache and combines two cached
 * maps into the mask of a point. Parse checks each bitmap's extent, so Has can index without
 * looking at the vector's size. ComputeScaleMask only reads the cache: entries for both keys from
 * ScaleMaskKeysOf must be inserted first, with or without a map.
 */
#include "scale_mask.h"

#include <algorithm>

namespace fenric_vector {

namespace {

constexpr size_t kHeaderSize = 15;
constexpr int kMaxSideExponent = 15;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::optional<ScaleMaskMap> ScaleMaskMap::Parse(const uint8_t* body, size_t length) {
  if (!body || length < kHeaderSize) return std::nullopt;
  ScaleMaskMap map;
  map.area_scale_id_ = body[8];
  map.level_mask_ = ReadBigEndian32(body + 11);
  size_t offset = kHeaderSize;
  for (int level = 31; level >= 0; --level) {
    if ((map.level_mask_ & (uint32_t{1} << level)) == 0) continue;
    const int exponent = map.area_scale_id_ - level;
    if (exponent < 0 || exponent > kMaxSideExponent) return std::nullopt;
    const int64_t side = int64_t{1} << exponent;
    // Rounds the bits up to whole 32-bit words: S = 13 at level 10 gives side 8, 64 bits and (64 +
    // 31) / 32 * 4 = 8 bytes.
    const size_t bytes = static_cast<size_t>((side * side + 31) / 32 * 4);
    // offset never passes length, so this difference cannot wrap.
    if (bytes > length - offset) return std::nullopt;
    map.levels_[level] = Level{offset - kHeaderSize, side};
    offset += bytes;
  }
  map.bitmaps_.assign(body + kHeaderSize, body + offset);
  return map;
}

bool ScaleMaskMap::Has(int level, int64_t column, int64_t row) const {
  if (level < 0 || level > 31) return false;
  const Level& l = levels_[level];
  if (l.side == 0 || column < 0 || row < 0 || column >= l.side || row >= l.side) return false;
  // With side 8, cell (3, 2) is bit 19: byte 2, mask 0x80 >> 3 = 0x10.
  const int64_t bit = column + row * l.side;
  return (bitmaps_[l.offset + static_cast<size_t>(bit / 8)] & (0x80 >> (bit % 8))) != 0;
}

void ScaleMaskCache::Insert(const MeshKey& key, std::optional<ScaleMaskMap> map) {
  if (entries_.size() >= kTrimAt) {
    // Oldest first, entries without a map before every map.
    std::vector<std::pair<std::pair<bool, uint64_t>, MeshKey>> order;
    // false sorts before true, so entries without a map go first, then lower orders. Erasing ends
    // the pointers that Find gave out for those entries.
    for (const auto& [k, entry] : entries_) order.push_back({{entry.map.has_value(), entry.order}, k});
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < kTrimCount && i < order.size(); ++i) entries_.erase(order[i].second);
  }
  entries_[key] = Entry{next_order_++, std::move(map)};
}

const std::optional<ScaleMaskMap>* ScaleMaskCache::Find(const MeshKey& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.map;
}

std::optional<ScaleMaskKeys> ScaleMaskKeysOf(int32_t x, int32_t y) {
  std::optional<MeshKey> block = ComputeMeshKey(x, y, 13);
  std::optional<MeshKey> primary = ComputeMeshKey(x, y, 10);
  if (!block || !primary) return std::nullopt;
  return ScaleMaskKeys{*block, *primary};
}

std::optional<uint32_t> ComputeScaleMask(const ScaleMaskCache& cache, int32_t x, int32_t y) {
  const std::optional<ScaleMaskKeys> keys = ScaleMaskKeysOf(x, y);
  if (!keys) return std::nullopt;
  const std::optional<ScaleMaskMap>* block = cache.Find(keys->block);
  const std::optional<ScaleMaskMap>* primary = cache.Find(keys->primary);
  // A null pointer means not cached, so there is no answer; an empty optional is an answer and
  // merely adds no bits.
  if (!block || !primary) return std::nullopt;
  uint32_t mask = 0x3000;
  if (block->has_value()) {
    const std::optional<MeshUnitOrigin> origin =
        MeshKeyOrigin(keys->block.MeshCode, keys->block.ScaleID, keys->block.Xpos, keys->block.Ypos);
    if (origin) {
      const int64_t dx = int64_t{x} - origin->X, dy = int64_t{y} - origin->Y;
      // A level-i cell spans 2^i units. Plain assignment loses nothing, as 0x3F00 contains 0x3000;
      // with all three cells set the mask is 0x3FFF.
      if ((*block)->Has(10, dx / 1024, dy / 1024)) mask = 0x3F00;
      if ((*block)->Has(7, dx / 128, dy / 128)) mask |= 0xF8;
    }
  }
  if (primary->has_value()) {
    const std::optional<MeshUnitOrigin> origin =
        MeshKeyOrigin(keys->primary.MeshCode, keys->primary.ScaleID, keys->primary.Xpos, keys->primary.Ypos);
    if (origin && (*primary)->Has(4, (int64_t{x} - origin->X) / 16, (int64_t{y} - origin->Y) / 16)) mask |= 0x07;
  }
  return mask;
}

}  // namespace fenric_vector
