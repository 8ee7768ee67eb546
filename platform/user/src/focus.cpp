// Capture, focus, activation and enabling.
#include <kernel/error.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>

#include "input_state.h"
#include "notify.h"
#include "window_impl.h"

namespace user {

// Keeps the process's active, focus and capture windows and sends the messages that announce their
// changes. Exchange and Read hold input_lock just for the field access, so messages go out
// unlocked and a window procedure can call back in here. SetFocus activates the top-level window
// before moving the focus, and Activate and EnableWindow use SetFocus(0) to take the focus away.
base::Mutex input_lock;

InputState& Input() {
  static InputState state;
  return state;
}

// Sends no messages; it only clears the fields that name this window.
bool ForgetInputWindow(HWND window) {
  base::MutexLock guard(input_lock);
  InputState& input = Input();
  if (input.capture == window) input.capture = 0;
  if (input.focus == window) input.focus = 0;
  const bool was_active = input.active == window;
  if (was_active) input.active = 0;
  return was_active;
}

namespace {

// Replaces one of the state's windows; the window it held before.
HWND Exchange(HWND InputState::*field, HWND window) {
  base::MutexLock guard(input_lock);
  return std::exchange(Input().*field, window);
}

HWND Read(HWND InputState::*field) {
  base::MutexLock guard(input_lock);
  return Input().*field;
}

bool Minimized(HWND window) { return GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE; }

}  // namespace

// Activates `window` (a top-level window), saying how it came about.
HWND Activate(HWND window, WORD how) {
  const HWND old = Read(&InputState::active);
  // Also ends recursion: a WM_ACTIVATE handler that sets the focus inside the new window finds it
  // already active.
  if (old == window) return old;
  Exchange(&InputState::active, window);
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, MAKELPARAM(WA_INACTIVE, Minimized(old)), window);
    // Read after the messages, since their handlers may have moved the focus; it is dropped only
    // if it is still in the old window.
    const HWND focus = Read(&InputState::focus);
    if (focus && (focus == old || IsChild(old, focus))) SetFocus(0);
  }
  if (window) {
    NotifyActivated(window);
    SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(window, WM_ACTIVATE, MAKELPARAM(how, Minimized(window)), old);
  }
  return old;
}

}  // namespace user

using user::InputState;

HWND SetCapture(HWND window) {
  // Window 0 is refused too, so letting go of the capture takes ReleaseCapture.
  if (!IsWindow(window)) return 0;
  const HWND old = user::Exchange(&InputState::capture, window);
  if (old != window) user::NotifyCaptureChanged(window);
  if (old && old != window) SendMessageW(old, WM_CAPTURECHANGED, 0, window);
  return old;
}

BOOL ReleaseCapture() {
  const HWND old = user::Exchange(&InputState::capture, 0);
  if (old) user::NotifyCaptureChanged(0);
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return user::Read(&InputState::capture); }

HWND SetFocus(HWND window) {
  if (window) {
    // A refusal leaves the focus alone and answers 0, the same as when no window had it before.
    if (!IsWindow(window) || !IsWindowEnabled(window)) return 0;
    const HWND top = GetAncestor(window, GA_ROOT);
    if (top != GetActiveWindow()) user::Activate(top, WA_ACTIVE);
  }
  // Exchanged after activation, whose handlers may have set a focus of their own; that window then
  // gets the WM_KILLFOCUS.
  const HWND old = user::Exchange(&InputState::focus, window);
  if (old == window) return old;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, window, 0);
  if (window) SendMessageW(window, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus() { return user::Read(&InputState::focus); }

HWND SetActiveWindow(HWND window) {
  if (window && !IsWindow(window)) return 0;
  return user::Activate(window ? GetAncestor(window, GA_ROOT) : 0, WA_ACTIVE);
}

HWND GetActiveWindow() { return user::Read(&InputState::active); }

// Success means only that the window exists; the previously active window is discarded.
BOOL SetForegroundWindow(HWND window) { return IsWindow(window) && (SetActiveWindow(window), TRUE); }

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL EnableWindow(HWND window, BOOL enable) {
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if (!IsWindow(window)) return FALSE;
  const bool was_disabled = style & WS_DISABLED;
  // Already in the wanted state, so nothing is sent: a disabled window with `enable` FALSE
  // compares true with true.
  if (was_disabled == !enable) return was_disabled;
  // The style changes before any message, so SetFocus already refuses the window while handlers
  // run.
  SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(enable ? style & ~WS_DISABLED : style | WS_DISABLED));
  if (!enable) {
    const HWND focus = GetFocus();
    if (focus && (focus == window || IsChild(window, focus))) SetFocus(0);
    SendMessageW(window, WM_CANCELMODE, 0, 0);
  }
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

// Looks at the window's own style, not its ancestors'; InjectKey checks the root separately.
BOOL IsWindowEnabled(HWND window) {
  return IsWindow(window) && !(GetWindowLongW(window, GWL_STYLE) & WS_DISABLED) ? TRUE : FALSE;
}
