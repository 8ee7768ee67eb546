// Blocks of 5 x 5 units from the test map service (its units listed by
// mapservice_neighbourhood.py), decoded, and the middle 3 x 3 drawn by the
// style-1 renderer as the viewer tiles them: each unit's shapes, then the
// labels of its 3 x 3 neighbourhood.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "style1_renderer.h"

namespace fenric_vector {

using UnitPos = std::pair<int, int>;  // east, north of the block's centre

using BlockBodies = std::map<UnitPos, std::vector<uint8_t>>;

// The unscrambled bodies of each block the script prints for `arguments`
// (none: one block of central Tokyo at 1:25,000); units the service has no
// data for are left out.
std::vector<BlockBodies> ServiceBlocks(const std::string& arguments = "");

// A renderer with the symbol sheets, the default palette (which the
// renderer and its decoder point at) and the default note font in the slots
// the service uses.
struct ReferenceRenderer {
  ReferenceRenderer();
  std::array<COLORREF, 256> palette;
  Style1UnitRenderer renderer;
};

struct BlockPicture {
  int decoded = 0;           // bodies that decoded
  std::vector<uint8_t> rgb;  // 960 x 720, top row first
};

// Decodes the bodies and draws the middle 3 x 3 units; where the service has
// no unit the picture is grey.
BlockPicture DrawServiceBlock(Style1UnitRenderer& renderer, const BlockBodies& bodies, LONG real_scale, bool city);

// Writes the picture as a binary PPM.
void WritePpm(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width, int height);

}  // namespace fenric_vector
