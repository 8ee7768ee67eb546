// What the tests of the built-in controls, dialogs and menus share: running
// the queue dry, reading a window surface, clicking and typing.
#pragma once

#include <gdi/gdi.h>
#include <user/user.h>

#include <vector>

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

// The colour of a pixel of a top-level window's surface as 0x00RRGGBB.
inline uint32_t SurfacePixel(HWND top, int x, int y) {
  DIBSECTION section{};
  GetObject(user::GetWindowSurface(top), sizeof section, &section);
  const auto* row = static_cast<const uint8_t*>(section.dsBm.bmBits) +
                    static_cast<size_t>(section.dsBm.bmHeight - 1 - y) * section.dsBm.bmWidthBytes;
  const uint8_t* p = row + x * 4;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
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
