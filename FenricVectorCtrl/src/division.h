// Division data: the municipality polygons of one second-level mesh, for the
// prefecture and municipality names of a point.
//
// The body: a big-endian date (bytes 0-1), bytes 2-3 not read, the
// coordinate format F in bits 5-4 of byte 4 (0: one byte for x and for y,
// 1: 12 bits each in three bytes, 2: 16 bits each in four), then blocks until
// a block byte has bit 7 set. A block holds boundary lines, numbered from 0 in
// the block, until a line head has bit 7 set, then polygons until a polygon
// head has bit 7 set. A line: head (bit 6 a long count whose low byte
// follows, bits 3-0 the count or its high bits), then count + 2 points. A
// polygon: head (bits 4-0 k, plus an extension byte when bits 6-5 are 01),
// k + 1 line references of 12 bits (reverse flag and line number of the
// polygon's own block) packed two in three bytes, a prefecture code (bits
// 5-0), a name length (bits 6-0, plus 1) and the municipality name in code
// page 932. Points are mesh-local, x eastward and y northward.
//
// Every read is bounds-checked: a body that ends early is refused as a
// whole; a polygon that names a line its block does not have is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mesh_key.h"

namespace fenric_vector {

struct DivisionPoint {
  int32_t x;
  int32_t y;
};

// A polygon's ring is the points of its lines in order, each line forward or
// reversed; lines are shared, so the ring is kept as references to them.
struct DivisionLineReference {
  uint32_t line;  // index into the mesh's lines
  bool reversed;
};

struct DivisionPolygon {
  uint8_t prefecture;
  std::string name;  // code page 932 bytes
  std::vector<DivisionLineReference> lines;
};

struct DivisionMesh {
  int format = 1;                                 // F: 0, 1 or 2
  std::vector<std::vector<DivisionPoint>> lines;  // of every block
  std::vector<DivisionPolygon> polygons;

  // The ring of a polygon of this mesh.
  std::vector<DivisionPoint> Ring(const DivisionPolygon& polygon) const;

  static std::optional<DivisionMesh> Parse(const uint8_t* body, size_t length);
};

struct LandName {
  std::u16string prefecture;
  std::u16string municipality;
};

// The prefecture name of a JIS X 0401 code; "" for 0 and for codes above 47.
std::u16string PrefectureName(int code);

// The name of the first polygon of `mesh` (the mesh of `key`) containing the
// position (1/256 arc-seconds). The position is scaled to the mesh's
// coordinate format; a polygon contains it when it lies in the polygon's
// bounding box with the east and north edges excluded, and a ray eastward
// crosses its ring an odd number of times.
std::optional<LandName> FindLandName(const DivisionMesh& mesh, const MeshKey& key, int32_t longitude, int32_t latitude);

// Parsed meshes by key. An insertion that finds 30 or more meshes first frees
// the 10 oldest; a mesh is never replaced.
class DivisionCache {
 public:
  static constexpr size_t kTrimAt = 30;
  static constexpr size_t kTrimCount = 10;

  void Insert(const MeshKey& key, DivisionMesh mesh);
  const DivisionMesh* Find(const MeshKey& key) const;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    uint64_t order;
    DivisionMesh mesh;
  };
  std::map<MeshKey, Entry> entries_;
  uint64_t next_order_ = 0;
};

}  // namespace fenric_vector
