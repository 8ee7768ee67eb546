/*
 * Keeps the thread's other windows from taking input while a box is open, and places a dialog over
 * its owner. A ThreadWindowsDisabled must exist before the box's window does, since it would
 * disable that window too, and must live until the box has closed.
 */
#include "modal_support.h"

#include <kernel/thread.h>

#include <algorithm>

namespace tarkel_helper {

ThreadWindowsDisabled::ThreadWindowsDisabled() {
  std::vector<HWND> enabled;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&enabled));
  // Disabling sends WM_ENABLE, whose handlers may disable others first.
  for (HWND window : enabled)
    if (IsWindowEnabled(window) && !EnableWindow(window, FALSE)) disabled_.push_back(window);
}

ThreadWindowsDisabled::~ThreadWindowsDisabled() {
  // A window may have been destroyed while the box was open.
  for (HWND window : disabled_)
    if (IsWindow(window)) EnableWindow(window, TRUE);
}

void CentreDialog(HWND dialog, HWND owner) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT over = work;
  // A hidden or minimised owner gives no useful place, so the work area serves instead.
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
  RECT box{};
  GetWindowRect(dialog, &box);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  int x = over.left + (over.right - over.left - width) / 2;
  int y = over.top + (over.bottom - over.top - height) / 2;
  // Inside the work area; its top-left corner wins when the box is larger.
  x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
  // In a work area ending at 1040, a box 200 high wanting y = 900 moves up to 840.
  y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
  SetWindowPos(dialog, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tarkel_helper
