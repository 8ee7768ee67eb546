// Real input on a real X server: xdotool presses, drags, turns the wheel and
// types; xwininfo reads the native windows' shapes; screenshots show what
// the windows drew.
#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <gtest/gtest.h>
#include <user/user.h>

#include <cstdio>
#include <regex>

#include "support.h"
#include "x_session.h"

namespace {

using user_test::Received;
using user_test::RecordingClass;

class XInputTest : public ::testing::Test {
 protected:
  void SetUp() override { x_testing::Presenter(); }

  // A shown, filled top-level window (owned by `owner`); waits until X has
  // mapped it.
  HWND Show(RECT rect, COLORREF colour, HRGN shape = 0, HWND owner = 0) {
    HWND window = recording_.Create(WS_POPUP, owner, 0, rect);
    recording_.On(WM_PAINT, [colour](HWND w, WPARAM, LPARAM) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(w, &paint);
      const gdi::ScopedObject brush(CreateSolidBrush(colour));
      RECT client;
      GetClientRect(w, &client);
      FillRect(dc, &client, static_cast<HBRUSH>(brush.get()));
      EndPaint(w, &paint);
      return LRESULT{0};
    });
    if (shape) SetWindowRgn(window, shape, FALSE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    x_testing::Presenter().Flush();  // the server has mapped it when this returns
    const std::string id = x_testing::WindowId(window);
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + id + " | grep -q IsViewable", &status);
    EXPECT_EQ(status, 0) << "window " << id << " not mapped";
    return window;
  }

  // Runs xdotool and then the loop until `window` got `message`; its record.
  Received Await(const std::string& xdotool, HWND window, UINT message) {
    x_testing::RunPumping("xdotool " + xdotool);
    std::optional<Received> seen;
    x_testing::PumpUntil([&] {
      for (const Received& r : recording_.Log())
        if (r.window == window && r.message == message) seen = r;
      return seen.has_value();
    });
    EXPECT_TRUE(seen) << "no message " << message << " after xdotool " << xdotool;
    recording_.ClearLog();
    return seen.value_or(Received{0, 0, 0});
  }

  RecordingClass recording_{u"XInputWindow"};
};

TEST_F(XInputTest, AnOwnedWindowStaysAboveItsOwner) {
  const HWND owner = Show({100, 100, 400, 300}, RGB(0, 128, 255));
  const HWND owned = Show({150, 150, 250, 250}, RGB(255, 128, 0), 0, owner);
  ASSERT_EQ(GetActiveWindow(), owned);
  // Activating the owner raises it, and its owned window above it again.
  SetActiveWindow(owner);
  x_testing::Presenter().Flush();
  // The root's children, topmost first, by their ids in hexadecimal.
  const std::string stacking = x_testing::RunPumping("xwininfo -root -children");
  const auto position = [&](HWND window) {
    char id[32];
    snprintf(id, sizeof id, "0x%llx ", std::stoull(x_testing::WindowId(window)));
    return stacking.find(id);
  };
  const size_t owner_at = position(owner);
  const size_t owned_at = position(owned);
  ASSERT_NE(owner_at, std::string::npos) << stacking;
  ASSERT_NE(owned_at, std::string::npos) << stacking;
  EXPECT_LT(owned_at, owner_at) << stacking;
  DestroyWindow(owned);
  DestroyWindow(owner);
}

TEST_F(XInputTest, PressAndDragWithTheCaptureKeptAfterRelease) {
  HWND window = Show({100, 100, 400, 300}, RGB(0, 128, 255));
  recording_.On(WM_LBUTTONDOWN, [](HWND w, WPARAM, LPARAM) {
    SetCapture(w);
    return LRESULT{0};
  });
  const Received press = Await("mousemove 150 160 mousedown 1", window, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(press.lparam), 50);
  EXPECT_EQ(GET_Y_LPARAM(press.lparam), 60);
  EXPECT_EQ(press.wparam, MK_LBUTTON);
  // Outside the window, the capture brings the drag and the release here,
  // in client coordinates past its edges.
  const Received drag = Await("mousemove 600 50", window, WM_MOUSEMOVE);
  EXPECT_EQ(GET_X_LPARAM(drag.lparam), 500);
  EXPECT_EQ(GET_Y_LPARAM(drag.lparam), -50);
  EXPECT_EQ(drag.wparam, MK_LBUTTON);
  const Received release = Await("mouseup 1", window, WM_LBUTTONUP);
  EXPECT_EQ(GET_X_LPARAM(release.lparam), 500);
  EXPECT_EQ(GetCapture(), window) << "kept until ReleaseCapture";
  const Received after = Await("mousemove 700 500", window, WM_MOUSEMOVE);
  EXPECT_EQ(GET_X_LPARAM(after.lparam), 600);
  EXPECT_EQ(after.wparam, 0u);
  ReleaseCapture();
  DestroyWindow(window);
}

TEST_F(XInputTest, WheelNotchesWithNumLockOnCarryNoLockFlags) {
  HWND window = Show({100, 100, 400, 300}, RGB(255, 128, 0));
  SetFocus(window);
  x_testing::RunPumping("xdotool key Num_Lock");
  struct Case {
    const char* button;
    int delta;
  };
  for (const Case& c : {Case{"4", 120}, Case{"5", -120}}) {
    const Received wheel = Await(std::string("mousemove 200 200 click ") + c.button, window, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.wparam), c.delta) << c.button;
    EXPECT_EQ(LOWORD(wheel.wparam), 0) << "NumLock is no key-state flag";
  }
  x_testing::RunPumping("xdotool key Num_Lock");
  DestroyWindow(window);
}

TEST_F(XInputTest, KeysTypeThroughTheFocusWindow) {
  HWND window = Show({100, 100, 400, 300}, RGB(0, 200, 0));
  SetFocus(window);
  recording_.ClearLog();
  const Received down = Await("key --window " + x_testing::WindowId(window) + " shift+b", window, WM_CHAR);
  EXPECT_EQ(down.wparam, static_cast<WPARAM>(u'B'));
  DestroyWindow(window);
}

// A window shaped as a frame: X takes its region as the window's shape,
// clicks in the hole reach the window below, and the screen shows the frame
// drawn around what is below.
TEST_F(XInputTest, AShapedWindowTakesClicksInsideItsShapeOnly) {
  HWND below = Show({500, 100, 800, 400}, RGB(0, 0, 255));
  HRGN frame = CreateRectRgn(10, 10, 190, 190);
  const gdi::ScopedObject hole(CreateRectRgn(50, 50, 150, 150));
  CombineRgn(frame, frame, hole.get(), RGN_DIFF);
  HWND shaped = Show({550, 150, 750, 350}, RGB(255, 0, 0), frame);

  const std::string info = x_testing::RunPumping("xwininfo -shape -id " + x_testing::WindowId(shaped));
  EXPECT_NE(info.find("Window shape extents:  180x180+10+10"), std::string::npos) << info;
  const Received through = Await("mousemove 650 250 click 1", below, WM_LBUTTONUP);
  EXPECT_EQ(GET_X_LPARAM(through.lparam), 150) << "the click in the hole reached the window below";
  const Received on_frame = Await("mousemove 562 162 click 1", shaped, WM_LBUTTONUP);
  EXPECT_EQ(GET_X_LPARAM(on_frame.lparam), 12);

  const x_testing::Picture screen =
      x_testing::Screenshot(x_testing::ArtifactFolder("x_input_test") / "shaped-frame.png");
  ASSERT_GT(screen.width, 0);
  EXPECT_EQ(screen.At(562, 162), 0xFF0000u) << "the frame";
  EXPECT_EQ(screen.At(555, 155), 0x0000FFu) << "the window below, outside the shape";
  EXPECT_EQ(screen.At(650, 250), 0x0000FFu) << "the window below, through the hole";
  EXPECT_EQ(screen.At(520, 120), 0x0000FFu) << "the window below, beside the frame";
  DestroyWindow(shaped);
  DestroyWindow(below);
}

// Without a window manager on the display, a press on the caption moves
// the window by following the pointer, and the native window goes along.
TEST_F(XInputTest, ACaptionDragMovesTheNativeWindow) {
  HWND window = Show({100, 100, 400, 300}, RGB(128, 0, 128));
  recording_.On(WM_NCHITTEST, [](HWND, WPARAM, LPARAM) { return HTCAPTION; });
  Await("mousemove 150 150 mousedown 1 mousemove 250 200 mousemove 350 250 mouseup 1", window, WM_EXITSIZEMOVE);
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 300);
  EXPECT_EQ(rect.top, 200);
  x_testing::Presenter().Flush();
  const std::string info = x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(window));
  EXPECT_NE(info.find("-geometry 300x200+300+200"), std::string::npos) << info;
  DestroyWindow(window);
}

}  // namespace
