// What the tests of the built-in controls, dialogs and menus share: running
// the queue dry, reading a window surface, clicking and typing.
#pragma once

#include <gdi/gdi.h>
#include <user/user.h>

#include <vector>

#include "support.h"

namespace user_test {

inline void Click(POINT screen) {
  user::InjectMouseButton(user::MouseButton::kLeft, true, screen);
  user::InjectMouseButton(user::MouseButton::kLeft, false, screen);
}

inline void Press(UINT key, user::Modifiers modifiers = {}) {
  user::InjectKey(key, true, {}, modifiers);
  user::InjectKey(key, false, {}, modifiers);
}

}  // namespace user_test
