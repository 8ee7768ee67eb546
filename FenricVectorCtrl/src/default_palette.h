// The 256-colour palette of the vector map, one COLORREF (0x00BBGGRR) per
// object class, and the palette a new vector map object starts with (the
// installed default palette file holds the same colours).
#pragma once

#include <array>

#include <gdi/types.h>

namespace fenric_vector {

using Palette = std::array<COLORREF, 256>;

const Palette& DefaultPalette();

}  // namespace fenric_vector
