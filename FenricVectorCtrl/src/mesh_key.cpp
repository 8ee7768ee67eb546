/*
 * Converts between unit-code positions and mesh keys in 64-bit integer arithmetic. ComputeMeshKey
 * snaps a point to its unit's south-west corner, then splits that corner into mesh digits, column
 * and row; MeshKeyOrigin builds the corner again from them. Both rely on a mesh being 128 unit
 * codes wide and high, which UnitSubdivisions divides by scale.
 */
#include "mesh_key.h"

#include <algorithm>

namespace fenric_vector {

namespace {

// Position units (1/256 arc-second) of the mesh grid.
constexpr int64_t kDegreeLongitude = 921'600;
constexpr int64_t kMeshWidth = 115'200;      // 7'30" of longitude
constexpr int64_t kPrimaryHeight = 614'400;  // 40' of latitude
constexpr int64_t kMeshHeight = 76'800;      // 5' of latitude
constexpr int64_t kUnitCodeLongitude = 900;
constexpr int64_t kUnitCodeLatitude = 600;
constexpr int64_t kMeshesPerPrimary = 8;

bool IsKnownScale(int32_t scale_id) { return scale_id >= kMinScaleID && scale_id <= kMaxScaleID; }

}  // namespace

int32_t UnitSubdivisions(int32_t scale_id) {
  if (scale_id >= 7) return 1;
  // 2^30 is the largest power of two a 32-bit count holds.
  const int64_t exponent = std::min<int64_t>(7 - int64_t{scale_id}, 30);
  return int32_t{1} << exponent;
}

std::optional<MeshKey> ComputeMeshKey(int32_t x, int32_t y, int32_t scale_id) {
  // Checked first because the shift needs a scale from 0 to 13, and the divisions below truncate
  // toward zero, which rounds down only for offsets that are not negative.
  if (x < kMeshOriginX || y < kMeshOriginY || !IsKnownScale(scale_id)) return std::nullopt;

  const int64_t c = int64_t{1} << scale_id;
  // Snapping counts from the grid origin, not from 0: at scale 13, c is 8192 and kMeshOriginX is
  // no multiple of it. At scale 5, X 143144 has offset 34600 and snaps to 1081 * 32 + 108544 =
  // 143136.
  const int64_t aligned_x = c * ((x - int64_t{kMeshOriginX}) / c) + kMeshOriginX;
  const int64_t aligned_y = c * ((y - int64_t{kMeshOriginY}) / c) + kMeshOriginY;
  const int64_t lon = aligned_x * kUnitCodeLongitude;
  const int64_t lat = aligned_y * kUnitCodeLatitude;

  const int64_t p = lat / kPrimaryHeight;
  const int64_t u = lon / kDegreeLongitude - 100;
  const int64_t q = (lat % kPrimaryHeight) / kMeshHeight;
  const int64_t v = (lon % kDegreeLongitude) / kMeshWidth;
  if (p > 99 || u > 99) return std::nullopt;

  const int64_t n = UnitSubdivisions(scale_id);
  MeshKey key;
  // X 143136, Y 54784 at scale 5: p 53, u 39, q 4 and v 6 give 533946, with Xpos 28800 / 28800 = 1
  // and Ypos 0.
  key.MeshCode = static_cast<int32_t>(p * 10000 + u * 100 + q * 10 + v);
  key.ScaleID = scale_id;
  key.Xpos = static_cast<int32_t>((lon % kMeshWidth) / (kMeshWidth / n));
  key.Ypos = static_cast<int32_t>((lat % kMeshHeight) / (kMeshHeight / n));
  return key;
}

std::optional<MeshUnitOrigin> MeshKeyOrigin(int32_t mesh_code, int32_t scale_id, int32_t xpos, int32_t ypos) {
  if (!IsKnownScale(scale_id)) return std::nullopt;

  const int64_t n = UnitSubdivisions(scale_id);
  const int64_t p = (int64_t{mesh_code} / 10000) % 100;
  const int64_t u = (int64_t{mesh_code} / 100) % 100;
  const int64_t q = (int64_t{mesh_code} / 10) % 10;
  const int64_t v = int64_t{mesh_code} % 10;

  // Xpos 1 at scale 5 adds 115200 / 4 = 28800, which is 32 unit codes.
  const int64_t lon = (u + 100) * kDegreeLongitude + int64_t{xpos} * kDegreeLongitude / kMeshesPerPrimary / n +
                      v * kDegreeLongitude / kMeshesPerPrimary;
  const int64_t lat = p * kPrimaryHeight + q * kPrimaryHeight / kMeshesPerPrimary +
                      int64_t{ypos} * kPrimaryHeight / kMeshesPerPrimary / n;
  return MeshUnitOrigin{static_cast<int32_t>(lon / kUnitCodeLongitude), static_cast<int32_t>(lat / kUnitCodeLatitude)};
}

}  // namespace fenric_vector
