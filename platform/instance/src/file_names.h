// Names of the files the instance module keeps in the runtime folder.
#pragma once

#include <string>
#include <string_view>

namespace instance {

// `prefix` and `name` with '/' and '%' written as %2F and %25, so any name
// makes one file name.
std::string FileNameFor(std::string_view prefix, std::string_view name);

}  // namespace instance
