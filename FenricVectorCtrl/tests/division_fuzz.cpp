// Feeds arbitrary bytes to the division parser; a mesh that parses is asked
// for the names of points across and beyond its area.
#include <cstdint>
#include <cstdlib>

#include "division.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fenric_vector;
  const std::optional<DivisionMesh> mesh = DivisionMesh::Parse(data, size);
  if (!mesh) return 0;
  if (mesh->format < 0 || mesh->format > 2) abort();
  const MeshKey key{533946, 7, 0, 0};
  const std::optional<MeshUnitOrigin> origin = MeshKeyOrigin(key.MeshCode, key.ScaleID, key.Xpos, key.Ypos);
  for (int i = -1; i <= 9; ++i) {
    for (int j = -1; j <= 9; ++j) {
      FindLandName(*mesh, key, origin->X * 900 + i * 115200 / 8, origin->Y * 600 + j * 76800 / 8);
    }
  }
  return 0;
}
