// Mesh keys: the address under which the map servers keep the data of a unit.
// A key is the JIS X 0410 second-level mesh code of the unit's south-west
// corner, the scale identifier, and the unit's column and row inside that mesh.
//
// Positions are unit codes: X = longitude / 900 and Y = latitude / 600, with
// longitude and latitude in 1/256 arc-seconds.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace fenric_vector {

struct MeshKey {
  int32_t MeshCode = 0;
  int32_t ScaleID = 0;
  int32_t Xpos = 0;
  int32_t Ypos = 0;

  // Field by field, in declaration order.
  friend auto operator<=>(const MeshKey&, const MeshKey&) = default;
};

// South-west corner of a unit, in unit codes.
struct MeshUnitOrigin {
  int32_t X = 0;
  int32_t Y = 0;

  friend bool operator==(const MeshUnitOrigin&, const MeshUnitOrigin&) = default;
};

// Grid origin in unit codes: 106 degrees east, 11 degrees 20 minutes north.
inline constexpr int32_t kMeshOriginX = 0x1A800;
inline constexpr int32_t kMeshOriginY = 0x4400;

// Scale identifiers the servers know.
inline constexpr int32_t kMinScaleID = 0;
inline constexpr int32_t kMaxScaleID = 13;

// Units of a scale across one second-level mesh: 2^(7 - id) below 7, else 1,
// for any identifier (256 for -1), so a caller may always divide by it. Below
// -23 the count stays at 2^30, the largest a 32-bit count holds.
int32_t UnitSubdivisions(int32_t scale_id);

// The key of the unit of that scale containing (X, Y). No key west of the grid
// origin, south of it, for an unknown scale identifier, or for a point so far
// north or east that its mesh code would not be a six-digit code.
std::optional<MeshKey> ComputeMeshKey(int32_t x, int32_t y, int32_t scale_id);

// The south-west corner of the unit a key names; nothing for an unknown scale
// identifier.
std::optional<MeshUnitOrigin> MeshKeyOrigin(int32_t mesh_code, int32_t scale_id, int32_t xpos, int32_t ypos);

}  // namespace fenric_vector
