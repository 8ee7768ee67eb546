// Unit pictures of the test map service's units drawn directly, without the
// vector map object: the bodies come from the service's own encoder, and one
// renderer of each style draws them as the object draws a unit (its shapes,
// then the labels of the 3 x 3 block around it) with the object's defaults.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include <com/unknown.h>
#include <gdi/types.h>

namespace fenric_vector {

using UnitOffset = std::pair<int, int>;  // east, north of the centre unit

// The unscrambled bodies of the 5 x 5 units around the centre unit of the
// service's neighbourhood (1:25,000 base data); units without data are absent.
std::map<UnitOffset, std::vector<uint8_t>> ServiceNeighbourhood();

// The centre unit's picture in a map style: 320 x 240 pixels, 3 bytes each,
// bottom-up, as the unit picture holds them.
std::vector<uint8_t> DirectPicture(const std::map<UnitOffset, std::vector<uint8_t>>& bodies, int map_style,
                                   UnitOffset centre);

// The bytes of a unit picture the object answered.
std::vector<uint8_t> PictureBytes(IUnknown* picture);

}  // namespace fenric_vector
