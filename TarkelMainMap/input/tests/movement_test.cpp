#include "input_fixture.h"
#include "origin_window.h"

#include <map_window/cursors.h>
#include <user/geometry.h>

namespace main_map_input_test {
namespace {

using main_map_input::IDT_AUTOSCROLL;
using main_map_input::IDT_CLICKMOVE;
using main_map_input::IDT_CONTINUOUSMOVE;

TEST_F(InputTest, DragMovesTheMapAndAClickGlidesOnTheGlideTimer) {
  Send(WM_LBUTTONDOWN, MK_LBUTTON, At({320, 240}));
  EXPECT_EQ(GetCapture(), host_.window);
  EXPECT_TRUE(input_.Tracking());
  EXPECT_EQ(GetCursor(), map_window::ClosedHandCursor());
  Send(WM_MOUSEMOVE, MK_LBUTTON, At({330, 240}));
  Send(WM_LBUTTONUP, 0, At({330, 240}));
  EXPECT_EQ(Requests(), std::vector<std::string>{Position(-100, 0)});
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_FALSE(input_.Tracking());
  EXPECT_FALSE(TimerRuns(IDT_CLICKMOVE));
  EXPECT_EQ(host_.clicks, std::vector<std::string>{}) << "a drag is no click";

  // A click 100 pixels right of the centre glides there in one second, and is
  // reported as a click.
  host_.tick = 5000;
  Send(WM_LBUTTONDOWN, MK_LBUTTON, At({420, 240}));
  Send(WM_LBUTTONUP, 0, At({420, 240}));
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  EXPECT_EQ(host_.clicks, std::vector<std::string>{"left 420,240"});
  host_.tick = 5500;
  Send(WM_TIMER, IDT_CLICKMOVE);
  host_.tick = 6001;
  Send(WM_TIMER, IDT_CLICKMOVE);
  EXPECT_EQ(Requests(), (std::vector<std::string>{Position(707, 0), Position(1000, 0)}));
  EXPECT_FALSE(TimerRuns(IDT_CLICKMOVE));
}

TEST_F(InputTest, ContinuousMoveStepsTowardItsBearingUntilStopped) {
  struct Case {
    LONG angle;
    LONG dlon;  // per tick, for a distance of 10 pixels
    LONG dlat;
  };
  const Case cases[] = {{0, 0, 100},    {45, 100, 100},    {90, 100, 0},   {135, 100, -100},
                        {180, 0, -100}, {225, -100, -100}, {270, -100, 0}, {315, -100, 100}};
  for (const Case& c : cases) {
    input_.OnMoveMap(c.angle, 10, 1);
    Send(WM_TIMER, IDT_CONTINUOUSMOVE);
    Send(WM_TIMER, IDT_CONTINUOUSMOVE);
    input_.OnMoveMap(123, 55, 3);  // any angle and distance stop it
    EXPECT_TRUE(TimerRuns(IDT_CONTINUOUSMOVE)) << c.angle;
    Send(WM_TIMER, IDT_CONTINUOUSMOVE);  // one more step after the stop
    EXPECT_EQ(Requests(), (std::vector<std::string>{Position(c.dlon, c.dlat), Position(2 * c.dlon, 2 * c.dlat),
                                                    Position(3 * c.dlon, 3 * c.dlat)}))
        << c.angle;
    EXPECT_FALSE(TimerRuns(IDT_CONTINUOUSMOVE)) << c.angle;
  }
  // Another angle keeps the last steps; other actions do nothing.
  input_.OnMoveMap(30, 10, 1);
  input_.OnMoveMap(0, 10, 2);
  Send(WM_TIMER, IDT_CONTINUOUSMOVE);
  EXPECT_EQ(Requests(), std::vector<std::string>{Position(-100, 100)});
  // The window going away ends the move that was never stopped.
  input_.Detach();
  EXPECT_FALSE(TimerRuns(IDT_CONTINUOUSMOVE));
}

TEST_F(InputTest, ContinuousMoveEndsWhenTheWindowHoldingTheCaptureLetsGo) {
  const HWND button =
      CreateWindowExW(0, u"MainMapInputTest", u"controller", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, 0, 0, 0, nullptr);
  SetCapture(button);
  input_.OnMoveMap(90, 10, 1);
  Send(WM_TIMER, IDT_CONTINUOUSMOVE);
  EXPECT_EQ(Requests(), std::vector<std::string>{Position(100, 0)});
  ReleaseCapture();  // the stop that would follow the release never comes
  Send(WM_TIMER, IDT_CONTINUOUSMOVE);
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  EXPECT_FALSE(TimerRuns(IDT_CONTINUOUSMOVE));
  DestroyWindow(button);
}

// The marker sits on the origin; only its opaque pixels are a window, so the
// map waits while the cursor is over them and scrolls elsewhere.
TEST_F(InputTest, AutoscrollMovesTowardTheCursorExceptOverTheMarker) {
  const POINT origin{300, 200};
  user::InjectMouseMove(Screen(origin));
  Drain();
  Send(WM_MBUTTONUP, 0, At(origin));
  ASSERT_TRUE(input_.Tracking());
  EXPECT_EQ(GetCapture(), host_.window);
  const HWND marker = FindWindowW(main_map_input::kOriginClassName, u"GrabberHome");
  ASSERT_NE(marker, 0u);
  RECT marker_rect{};
  GetWindowRect(marker, &marker_rect);
  const POINT screen_origin = Screen(origin);
  EXPECT_EQ(marker_rect.left, screen_origin.x - 16);
  EXPECT_EQ(marker_rect.top, screen_origin.y - 16);
  EXPECT_EQ(GetWindow(marker, GW_OWNER), host_.window);
  EXPECT_EQ(WindowFromPoint(screen_origin), marker);
  EXPECT_EQ(WindowFromPoint({marker_rect.left, marker_rect.top}), host_.window);  // a transparent corner

  Send(WM_TIMER, IDT_AUTOSCROLL);
  EXPECT_EQ(Requests(), std::vector<std::string>{});
  // 43 pixels right and 20 down: a quarter of (-430, 200) units, truncated.
  user::InjectMouseMove(Screen({origin.x + 43, origin.y + 20}));
  Drain();
  Send(WM_TIMER, IDT_AUTOSCROLL);
  EXPECT_EQ(Requests(), std::vector<std::string>{Position(107, -50)});
  EXPECT_TRUE(TimerRuns(IDT_AUTOSCROLL));
  SetTimer(host_.window, IDT_AUTOSCROLL, 35, nullptr);

  // A left press ends it: marker, timer and capture go, a drag begins.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, At(origin));
  EXPECT_FALSE(IsWindow(marker));
  EXPECT_FALSE(TimerRuns(IDT_AUTOSCROLL));
  EXPECT_EQ(GetCapture(), host_.window);
  Send(WM_LBUTTONUP, 0, At(origin));
  EXPECT_FALSE(input_.Tracking());

  // A second middle click ends autoscroll.
  Send(WM_MBUTTONUP, 0, At(origin));
  ASSERT_TRUE(input_.Tracking());
  Send(WM_MBUTTONUP, 0, At(origin));
  EXPECT_FALSE(input_.Tracking());
  EXPECT_EQ(FindWindowW(main_map_input::kOriginClassName, u"GrabberHome"), 0u);
  EXPECT_EQ(GetCapture(), 0u);
}

}  // namespace
}  // namespace main_map_input_test
