// The key-down table's part the window system's modifier reports decide.
#pragma once

#include <user/input.h>

#include "input_state.h"

namespace user {

inline void SetModifierKeys(InputState& input, Modifiers modifiers) {
  input.down[VK_SHIFT] = modifiers.shift;
  input.down[VK_CONTROL] = modifiers.control;
  input.down[VK_MENU] = modifiers.alt;
}

}  // namespace user
