// The main map's context menu, built once: the thirteen scales the wheel
// offers (widest first), back and forward through the history, and print.
// Each item's command identifier is also the window message that carries
// out its action when the chosen item is posted back to the window.
#pragma once

#include <interfaces/command_hub.h>

#include <gdi/types.h>
#include <user/menu.h>

namespace main_map_input {

inline constexpr UINT kFirstScaleCommand = 0x402;  // 1:1,562, scale index 1
inline constexpr UINT kLastScaleCommand = 0x40E;   // 1:6,400,000, scale index 13
inline constexpr UINT kBackCommand = 0x410;
inline constexpr UINT kForwardCommand = 0x411;
inline constexpr UINT kPrintCommand = 0x413;

// Whether `message` is one of the menu's commands.
bool IsMenuCommand(UINT message);
// Carries out a menu command through the frame.
void RunMenuCommand(IApplicationCommand* commands, UINT command);

class ContextMenu {
 public:
  ContextMenu();
  ~ContextMenu();
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  HMENU handle() const { return menu_; }

  // Enables the scales whose bit (index) is set in `scale_mask`, back and
  // forward as the history allows (left alone without a history), print
  // unless a print dialog is open, and marks the current scale's item (the
  // marks stay as they were for a scale that has no item).
  void Prepare(DWORD scale_mask, IApplicationCommand* commands, LONG real_scale);

  // Shows the menu at the screen point and posts the chosen command to
  // `owner` (wParam the command, lParam 0); a dismissed menu posts nothing.
  void Track(HWND owner, POINT screen) const;

 private:
  HMENU menu_;
};

}  // namespace main_map_input
