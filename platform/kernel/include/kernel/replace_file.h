// Replacing a file so that a crash leaves either the old content or the new
// one, never a mix: the new bytes go into a temporary file beside it, which is
// flushed to disk and then renamed over the old file.
#pragma once

#include <kernel/unique_fd.h>

#include <string>
#include <string_view>

namespace kernel {

// Writes all of `bytes` to `fd`, going on after short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes);

// Writes `bytes` into `temporary` (a new file the caller created, open as
// `fd`), flushes and closes it, renames it to `target` and flushes the folder
// so the rename lasts. False, with the temporary file removed, when any step
// fails; `target` is then as it was.
bool ReplaceFileWith(UniqueFd fd, const std::string& temporary, const std::string& target, std::string_view bytes);

}  // namespace kernel
