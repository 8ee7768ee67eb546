// Opening an address in the user's browser: the desktop's opener program is
// started with the address as its one argument (never through a shell, so
// nothing in the address is interpreted), its output discarded, and reaped
// when it ends.
#pragma once

#include <string>

namespace shell {

// Starts `program` (found on PATH) with `url`; false when it cannot be
// started. Does not wait for it.
bool OpenUrl(const std::string& url, const char* program = "xdg-open");

}  // namespace shell
