// The splash: its picture on screen before any message is handled, centred,
// shown once per process, and gone at the first press on it.
#include "splash_window.h"

#include <gdi/bitmap.h>
#include <gdi/objects.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/presenter.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

uint32_t Read32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// A pixel of an 8-bit bottom-up BMP with its colour table, as 0x00RRGGBB.
uint32_t BmpPixel(const std::string& bmp, int width, int height, int x, int y) {
  const size_t pixels = Read32(bmp, 10);
  const size_t palette = 14 + Read32(bmp, 14);
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  const uint8_t index = static_cast<uint8_t>(bmp[pixels + (height - 1 - y) * stride + x]);
  return Read32(bmp, palette + index * 4) & 0x00FFFFFF;
}

// A pixel of a top-level window's surface, as 0x00RRGGBB.
uint32_t SurfacePixel(HWND window, int x, int y) {
  DIBSECTION section{};
  GetObject(user::GetWindowSurface(window), sizeof section, &section);
  const auto* row = static_cast<const uint8_t*>(section.dsBm.bmBits) +
                    static_cast<size_t>(section.dsBm.bmHeight - 1 - y) * section.dsBm.bmWidthBytes;
  return Read32(std::string(reinterpret_cast<const char*>(row + x * 4), 4), 0) & 0x00FFFFFF;
}

TEST(SplashTest, ShowsItsPictureAtOnceCentredAndGoesAtAPress) {
  const std::string folder = std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/System/resources/TarkelFrame";
  const std::string bmp = zn_testing::ReadBytes(folder + "/202.bmp");
  ASSERT_GT(bmp.size(), 1078u);
  const int width = static_cast<int>(Read32(bmp, 18)), height = static_cast<int>(Read32(bmp, 22));

  const HWND splash = tarkel_frame::ShowSplash(ResourceModuleAt(folder));
  ASSERT_NE(splash, 0u);
  RECT rect{};
  GetWindowRect(splash, &rect);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  EXPECT_EQ(rect.right - rect.left, width);
  EXPECT_EQ(rect.bottom - rect.top, height);
  EXPECT_TRUE(IsWindowVisible(splash));
  EXPECT_EQ(GetWindowLongW(splash, GWL_STYLE) & WS_POPUP, WS_POPUP);
  // No message has been handled, yet the picture is there.
  for (auto [x, y] : {std::pair{0, 0}, {width - 1, height - 1}, {width / 2, height / 2}, {17, height - 37}})
    EXPECT_EQ(SurfacePixel(splash, x, y), BmpPixel(bmp, width, height, x, y)) << x << "," << y;

  EXPECT_EQ(tarkel_frame::ShowSplash(ResourceModuleAt(folder)), 0u);  // once per process
  SendMessageW(splash, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(IsWindow(splash));
  tarkel_frame::CloseSplash(splash);  // the frame's own close finds nothing
}

}  // namespace
