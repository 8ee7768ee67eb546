// Shared by the file calls: separators and errno translation.
#pragma once

#include <string>

namespace kernel::detail {

// `path` with every "\" turned into "/"; empty for a null path.
std::string NativePath(const char* path);

// Sets the last error for `error` (an errno value) and returns FALSE.
int FailWithErrno(int error);

}  // namespace kernel::detail
