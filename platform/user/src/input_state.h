// The input state the whole process shares: the active, focus and capture
// windows, the pointer, the keys held and the last press (for double
// clicks). Read and written under input_lock, which is never held while a
// window procedure runs and never taken inside tree_lock.
#pragma once

#include <base/mutex.h>
#include <user/message.h>

#include <array>

namespace user {

struct LastPress {
  HWND window = 0;
  UINT message = 0;
  uint64_t time = 0;
  POINT point{};
};

struct InputState {
  HWND active = 0;
  HWND focus = 0;
  HWND capture = 0;
  POINT cursor{};
  HCURSOR cursor_shape = 0;
  std::array<bool, 256> down{};
  LastPress last_press;
};

extern base::Mutex input_lock;
InputState& Input() REQUIRES(input_lock);

// Forgets a window being destroyed: capture, focus and activation.
// Answers whether it was the active window.
bool ForgetInputWindow(HWND window);

}  // namespace user
