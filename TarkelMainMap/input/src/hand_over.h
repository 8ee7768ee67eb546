// A second start hands its command line (UTF-8, the path of a map shortcut,
// perhaps in double quotes) to the running main map with WM_COPYDATA. The
// text counts at most 260 bytes in the Japanese code page; a longer one is
// refused whole rather than cut, as a cut path may name another file.
#pragma once

#include <interfaces/command_hub.h>
#include <user/message.h>

#include <optional>
#include <string>

namespace main_map_input {

inline constexpr size_t kHandOverLimit = 260;

// The text of a hand-over up to its first zero byte; nothing when there is
// no data, the text is not UTF-8 or it is longer than the limit.
std::optional<std::string> HandOverText(const COPYDATASTRUCT* data);

// Reads the shortcut the hand-over names and asks the frame for its place:
// SetPosition, SetRealScale, then AddHistory with an empty title. Nothing
// happens when the text is refused or the shortcut does not read.
void TakeHandOver(IApplicationCommand* commands, const COPYDATASTRUCT* data);

}  // namespace main_map_input
