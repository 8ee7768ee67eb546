// What the tests of the built-in controls, dialogs and menus share: running
// the queue dry, reading a window surface, clicking and typing.
#pragma once

#include <gdi/gdi.h>
#include <user/user.h>

#include <vector>

#include "support.h"

namespace user_test {

// Takes and dispatches everything the queue holds now; the messages taken
// (paint aside).
inline std::vector<MSG> Drain() {
  std::vector<MSG> taken;
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message != WM_PAINT) taken.push_back(m);
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return taken;
}

inline void Click(POINT screen) {
  user::InjectMouseButton(user::MouseButton::kLeft, true, screen);
  user::InjectMouseButton(user::MouseButton::kLeft, false, screen);
}

inline void Press(UINT key, user::Modifiers modifiers = {}) {
  user::InjectKey(key, true, {}, modifiers);
  user::InjectKey(key, false, {}, modifiers);
}

}  // namespace user_test
