/*
 * Disables the calling thread's enabled non-child windows while the object lives, and on
 * destruction enables just those it disabled itself: a window that was already disabled stays so,
 * and one destroyed meanwhile is passed over.
 */
#include <user/thread_windows.h>

#include <user/input.h>

#include <kernel/thread.h>

namespace user {

ThreadWindowsDisabled::ThreadWindowsDisabled() {
  // Collected first, so no window is disabled while the enumeration is still running.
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
  for (HWND window : disabled_)
    if (IsWindow(window)) EnableWindow(window, TRUE);
}

}  // namespace user
