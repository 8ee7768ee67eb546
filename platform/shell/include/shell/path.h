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

// `path` made canonical by its text alone: "/" between the names, empty and
// "." names dropped, ".." taking away the name before it (and nothing at the
// root), a separator at the end kept. The file system is not asked. An empty
// or relative path gives "": only full paths are qualified, never against the
// current directory.
std::string QualifyPath(std::string_view path);

}  // namespace shell
