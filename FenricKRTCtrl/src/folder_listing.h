// The packages of a folder, in a fixed order.
#pragma once

#include <string>
#include <vector>

namespace krt {

// The paths of the files in `folder` whose names end in ".krt" in any case,
// sorted by name ignoring case (then by the bytes), so every scan indexes
// them in the same order. Empty when `folder` is not a directory.
std::vector<std::string> ListPackages(const std::string& folder);

}  // namespace krt
