/*
 * Keeps one keyboard hook for the process and sends arrow key presses to the window it was set
 * for. The hook procedure runs on the hooked thread, and SendMessageW has the window handle the
 * press before CallNextHookEx passes the key on.
 */
#include "keyboard_hook.h"

#include <kernel/thread.h>
#include <main_map_input/main_map_input.h>
#include <user/input.h>
#include <user/queue.h>

#include <cstdint>

namespace main_map_input {
namespace {

HHOOK hook = 0;
HWND hooked_window = 0;

bool IsArrowKey(WPARAM key) { return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN; }

// Bit 31 of a key message's flags is set for a release.
bool IsPress(LPARAM flags) { return ((static_cast<uint64_t>(flags) >> 31) & 1) == 0; }

LRESULT ArrowKeyHook(int code, WPARAM key, LPARAM flags) {
  // HC_ACTION leaves out keys that were only peeked at and stay in the queue, so a press is not
  // counted twice.
  if (code == HC_ACTION && hooked_window && GetActiveWindow() == hooked_window && IsArrowKey(key) && IsPress(flags))
    SendMessageW(hooked_window, WM_MAP_ARROWKEY, key, flags);
  return CallNextHookEx(hook, code, key, flags);
}

}  // namespace

bool HookArrowKeys(HWND window) {
  if (hook) return false;
  hook = SetWindowsHookExW(WH_KEYBOARD, ArrowKeyHook, 0, GetCurrentThreadId());
  if (!hook) return false;
  hooked_window = window;
  return true;
}

void UnhookArrowKeys() {
  if (!hook) return;
  UnhookWindowsHookEx(hook);
  hook = 0;
  hooked_window = 0;
}

}  // namespace main_map_input
