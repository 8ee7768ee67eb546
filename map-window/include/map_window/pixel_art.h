// Small pictures drawn as 32 x 32 pixel art, one text row a line: '#' black,
// 'o' white, '.' transparent.
#pragma once

#include <gdi/types.h>

#include <array>

namespace map_window {

inline constexpr int kPixelArtSize = 32;

using PixelArt = std::array<const char*, kPixelArtSize>;

// A new icon (`is_icon` TRUE) or cursor of the art, with its hot spot in the
// middle: the mask is white where the art is transparent, the colour image
// black there. 0 when it cannot be made.
HICON IconOfArt(const PixelArt& art, BOOL is_icon);

}  // namespace map_window
