// The main map window's size limits and system commands.
#pragma once

#include <interfaces/command_hub.h>
#include <user/message.h>
#include <user/window_state.h>

#include <optional>

namespace main_map_input {

// WM_GETMINMAXINFO: maximized to the work area's right and bottom (which
// also bound the tracking size), never smaller than 400 x 400.
void LimitSize(MINMAXINFO* info);

// WM_SYSCOMMAND: minimize, maximize and restore go to the frame's window
// command (so every window follows), close posts WM_CLOSE to `window`. Other
// commands answer nothing and go on to the default processing.
std::optional<LRESULT> RunSystemCommand(HWND window, IApplicationCommand* commands, WPARAM command);

}  // namespace main_map_input
