// The sub map's centre mark: a cross-hair drawn centred on its map area.
#pragma once

#include <gdi/types.h>

namespace tarkel_sub_map {

inline constexpr int kCentreMarkSize = 32;

// A new kCentreMarkSize-square icon of the mark (transparent around it); the
// caller destroys it. 0 when it cannot be made.
HICON CreateCentreMarkIcon();

}  // namespace tarkel_sub_map
