// Points the map windows at a map service stand-in on loopback: the per-user
// map settings that replace the built-in display, scale-mask and land-name
// addresses, and the port of the map data requests.
#pragma once

#include <cstdint>

namespace zn_testing {

// Writes the settings of product version 0 into the current registry root.
// False when the key cannot be made.
bool PointMapWindowsAt(uint16_t port);

}  // namespace zn_testing
