// What the tests of skinned controls share: skin layout text, running the
// thread's queue dry, and reading a top-level window's surface.
#pragma once

#include <gdi/gdi.h>
#include <user/presenter.h>
#include <user/user.h>
#include <zn_testing/gdi_handles.h>

#include <cstdint>
#include <string>

namespace skin_window_test {

// An Absolute edge of a skin item's layout.
inline std::string Abs(const char* edge, int value) {
  return "<" + std::string(edge) + " Attr=\"Absolute\"><Value>" + std::to_string(value) + "</Value></" + edge + ">";
}

// Dispatches every message the thread's queue holds now.
inline void Drain() {
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The colour (0xRRGGBB) of the pixel at (x, y) of the top-level window `top`.
inline uint32_t Pixel(HWND top, int x, int y) { return zn_testing::SectionPixel(user::GetWindowSurface(top), x, y); }

}  // namespace skin_window_test
