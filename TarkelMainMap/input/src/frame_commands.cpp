/*
 * Answers two window messages: one by filling in size bounds, the other by passing minimize,
 * maximize and restore to the frame's IWindowCommand instead of resizing this window directly.
 */
#include "frame_commands.h"

#include <com/ptr.h>
#include <user/message_ids.h>
#include <user/queue.h>

namespace main_map_input {
namespace {

constexpr LONG kMinimumSide = 400;

struct WindowCommand {
  WPARAM command;
  HRESULT (IWindowCommand::*call)();
};
constexpr WindowCommand kWindowCommands[] = {{SC_MINIMIZE, &IWindowCommand::Minimize},
                                             {SC_MAXIMIZE, &IWindowCommand::Maximize},
                                             {SC_RESTORE, &IWindowCommand::Restore}};

}  // namespace

void LimitSize(MINMAXINFO* info) {
  if (!info) return;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  info->ptMaxSize = {work.right, work.bottom};
  info->ptMaxTrackSize = {work.right, work.bottom};
  info->ptMinTrackSize = {kMinimumSide, kMinimumSide};
}

std::optional<LRESULT> RunSystemCommand(HWND window, IApplicationCommand* commands, WPARAM command) {
  // Windows uses the low four bits of the command internally, so they are masked off before
  // comparing: 0xF023 counts as 0xF020, SC_MINIMIZE.
  const WPARAM kind = command & 0xFFF0;
  if (kind == SC_CLOSE) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  for (const WindowCommand& entry : kWindowCommands) {
    if (entry.command != kind) continue;
    com::ComPtr<IWindowCommand> frame;
    if (commands &&
        SUCCEEDED(commands->QueryInterface(IID_IWindowCommand, reinterpret_cast<void**>(frame.GetAddressOf()))))
      (frame.Get()->*entry.call)();
    // Answered even when there is no frame to ask, so the default processing does not minimize,
    // maximize or restore this window alone.
    return 0;
  }
  return std::nullopt;
}

}  // namespace main_map_input
