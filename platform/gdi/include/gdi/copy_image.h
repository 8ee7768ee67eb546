// Copying a bitmap to another size or to monochrome.
#pragma once

#include <gdi/types.h>

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_MONOCHROME = 0x0001;

// A new bitmap holding `image` stretched (nearest neighbour) to `width` x
// `height` (0 keeps the source's extent): monochrome with LR_MONOCHROME, where
// only pure white becomes white (1) and every other colour black (0), else a
// bitmap compatible with the screen. Only IMAGE_BITMAP is copied; 0 on
// failure. The caller deletes the copy.
HGDIOBJ CopyImage(HGDIOBJ image, UINT type, int width, int height, UINT flags);
