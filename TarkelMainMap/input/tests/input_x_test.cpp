// The main map's input on a real X server: arrow keys typed with xdotool
// reach the map through the keyboard hook, and a middle click shows the
// shaped origin marker and scrolls the map toward the pointer.
#include "input_fixture.h"
#include "origin_window.h"

#include <user/geometry.h>

#include <algorithm>

#include "x_session.h"

namespace main_map_input_test {
namespace {

class InputXTest : public InputTest {
 protected:
  void SetUp() override {
    x_testing::Presenter();
    InputTest::SetUp();
    x_testing::Presenter().Flush();
    int status = -1;
    x_testing::RunPumping("xwininfo -id " + x_testing::WindowId(host_.window) + " | grep -q IsViewable", &status);
    ASSERT_EQ(status, 0) << "the map window is not mapped";
  }

  // Runs the loop until the frame was asked for a position.
  void AwaitPosition() {
    x_testing::PumpUntil([&] {
      const auto& calls = frame_->calls();
      return std::any_of(calls.begin(), calls.end(),
                         [](const std::string& c) { return c.rfind("SetPosition", 0) == 0; });
    });
  }

  static HWND Marker() { return FindWindowW(main_map_input::kOriginClassName, main_map_input::kOriginTitle); }
};

TEST_F(InputXTest, ArrowKeysMoveTheActiveMapThroughTheHook) {
  x_testing::RunPumping("xdotool key --window " + x_testing::WindowId(host_.window) + " Right");
  AwaitPosition();
  EXPECT_EQ(Requests(), std::vector<std::string>{Position(300, 0)});
}

TEST_F(InputXTest, MiddleClickShowsTheShapedMarkerAndScrollsTowardThePointer) {
  const POINT origin = Screen({200, 150});
  x_testing::RunPumping("xdotool mousemove " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " click 2");
  x_testing::PumpUntil([] { return Marker() != 0; });
  const HWND marker = Marker();
  x_testing::Presenter().Flush();
  const std::string id = x_testing::WindowId(marker);
  const std::string shape = x_testing::RunPumping("xwininfo -shape -id " + id);
  EXPECT_NE(shape.find("Window shape extents:  30x30+1+1"), std::string::npos) << shape;
  const std::string name = x_testing::RunPumping("xprop -id " + id + " WM_NAME");
  EXPECT_NE(name.find("\"GrabberHome\""), std::string::npos) << name;
  x_testing::Screenshot(x_testing::ArtifactFolder("main_map_input_x_test") / "autoscroll-marker.png");

  // Over the marker the map waits; beside it the map scrolls toward the pointer.
  x_testing::RunPumping("xdotool mousemove_relative 60 0");
  AwaitPosition();
  const std::vector<std::string> requests = Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), Position(150, 0));

  x_testing::RunPumping("xdotool click 2");
  x_testing::PumpUntil([] { return Marker() == 0; });
  EXPECT_FALSE(input_.Tracking());
  EXPECT_EQ(GetCapture(), 0u);
}

}  // namespace
}  // namespace main_map_input_test
