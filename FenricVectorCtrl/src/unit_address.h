// Where the data of a requested unit come from: the real scales the servers
// know with their scale identifiers, the data scale and magnification a unit
// is drawn from, the data unit that covers it, and the server URLs that ask
// for data by mesh key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mesh_key.h"

namespace fenric_vector {

// The scale identifier of a real scale (781 -> 0 ... 6,400,000 -> 13), -1 for any other.
int32_t ScaleIdOf(int64_t real_scale);

// The width of a unit of real scale r in unit codes: (r + 1) x 8192 / 6,400,000.
int64_t UnitSize(int64_t real_scale);

// The real scale of the data a unit of real scale r is drawn from at
// magnification m: 1:1,562 and 1:781 name their data scales exactly.
int64_t DataScale(int64_t real_scale, int64_t magnification);

// The magnification a unit request starts with: 1:6,250 and 1:781 are drawn
// from data of twice their scale.
inline int32_t BaseMagnification(int64_t real_scale) { return real_scale == 6250 || real_scale == 781 ? 2 : 1; }

// Data of 1:3,125 and more detailed are city data.
inline bool IsCityData(int64_t data_scale) { return data_scale <= 3125; }

// The west (or south) edge of the unit of size s that holds `code`, counted
// in steps of s from the grid origin `origin`.
int64_t AlignToUnit(int64_t code, int64_t size, int64_t origin);

// "MeshCode=%d&ScaleID=%d&Xpos=%d&Ypos=%d" of a mesh key.
std::u16string MeshQuery(const MeshKey& key);

// The mesh query of the unit at (x, y) and that scale identifier; all three
// of the mesh key are 0 when the point has no key.
std::u16string MeshQuery(int32_t x, int32_t y, int32_t scale_id);

// A unit request's URL: the prefix, then "Type=city|base&" and the mesh query.
std::u16string UnitUrl(std::u16string_view prefix, bool city, int32_t x, int32_t y, int32_t scale_id);

}  // namespace fenric_vector
