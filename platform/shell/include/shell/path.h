// Path joining. Both "\" and "/" count as separators when reading a path;
// joins use "/".
#pragma once

#include <string>
#include <string_view>

namespace shell {

// `base` and `more` with exactly one separator between them: separators at
// the end of `base` and at the start of `more` are dropped. An empty `more`
// gives `base` unchanged; an empty `base` gives `more`.
std::string PathAppend(std::string_view base, std::string_view more);

}  // namespace shell
