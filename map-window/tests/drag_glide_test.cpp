#include <map_window/drag_glide.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using map_window::CaptureRequest;
using map_window::CursorRequest;
using map_window::DragGlide;
using map_window::DragGlideRequests;
using map_window::MapPosition;
using map_window::MouseButton;
using map_window::TimerRequest;

// A flat map 10 units per pixel around the view centre (100, 100); latitude
// grows upward. Asked positions become the centre at once, as the frame's
// broadcast would make them.
class FlatView : public map_window::DragGlideView {
 public:
  MapPosition centre{500000, 300000};

  MapPosition PositionAt(POINT client) override {
    return {centre.longitude + (client.x - 100) * 10, centre.latitude - (client.y - 100) * 10};
  }
  MapPosition Centre() override { return centre; }

  void Apply(const DragGlideRequests& requests) {
    if (requests.set_position) centre = *requests.set_position;
  }
};

// One input event of a sequence.
struct Event {
  enum Kind { kPress, kMove, kRelease } kind;
  POINT at;
  MouseButton button = MouseButton::kLeft;
};

Event Press(LONG x, LONG y, MouseButton b = MouseButton::kLeft) { return {Event::kPress, {x, y}, b}; }
Event Move(LONG x, LONG y) { return {Event::kMove, {x, y}}; }
Event Release(LONG x, LONG y, MouseButton b = MouseButton::kLeft) { return {Event::kRelease, {x, y}, b}; }

TEST(DragGlide, EventSequencesDragAndGlideAsTheUserMeans) {
  struct Case {
    std::string name;
    std::vector<Event> events;
    bool glides;               // the last release starts the glide
    MapPosition centre_shift;  // of the centre before any glide tick
  };
  const MouseButton kRight = MouseButton::kRight;
  const std::vector<Case> cases = {
      {"left click without move", {Press(150, 120), Release(150, 120)}, true, {0, 0}},
      {"left drag east", {Press(150, 120), Move(160, 120), Release(160, 120)}, false, {-100, 0}},
      {"left drag that returns", {Press(150, 120), Move(170, 140), Move(150, 120), Release(150, 120)}, false, {0, 0}},
      {"right click", {Press(150, 120, kRight), Release(150, 120, kRight)}, false, {0, 0}},
      {"right drag down", {Press(150, 120, kRight), Move(150, 150), Release(150, 150, kRight)}, false, {0, 300}},
      {"second press clears moved", {Press(10, 10), Move(20, 20), Press(30, 30), Release(30, 30)}, true, {-100, 100}},
      {"move without a press", {Move(20, 20), Release(20, 20)}, true, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlatView view;
    const MapPosition start = view.centre;
    DragGlide machine;
    DragGlideRequests last;
    for (const Event& e : c.events) {
      switch (e.kind) {
        case Event::kPress: last = machine.Press(e.at, view); break;
        case Event::kMove: last = machine.Move(e.at, view); break;
        case Event::kRelease: last = machine.Release(e.button, e.at, 7000, view); break;
      }
      view.Apply(last);
    }
    EXPECT_EQ(last.glide_timer, c.glides ? TimerRequest::kStart : TimerRequest::kNone);
    EXPECT_EQ(machine.gliding(), c.glides);
    EXPECT_FALSE(machine.dragging());
    EXPECT_EQ(view.centre.longitude - start.longitude, c.centre_shift.longitude);
    EXPECT_EQ(view.centre.latitude - start.latitude, c.centre_shift.latitude);
  }
}

TEST(DragGlide, DragKeepsThePressedPlaceUnderTheCursorAndOwnsTheCapture) {
  FlatView view;
  DragGlide machine;
  const DragGlideRequests press = machine.Press({40, 70}, view);
  EXPECT_EQ(press.capture, CaptureRequest::kTake);
  EXPECT_EQ(press.cursor, CursorRequest::kGrab);
  EXPECT_FALSE(press.set_position);
  const MapPosition pressed = view.PositionAt({40, 70});
  for (POINT p : {POINT{45, 72}, POINT{-30, -500}, POINT{300, 90}}) {
    view.Apply(machine.Move(p, view));
    EXPECT_EQ(view.PositionAt(p), pressed) << p.x << "," << p.y;
  }
  const DragGlideRequests release = machine.Release(MouseButton::kLeft, {300, 90}, 0, view);
  EXPECT_EQ(release, (DragGlideRequests{{}, TimerRequest::kNone, CaptureRequest::kRelease, CursorRequest::kArrow}));
  // Without a drag, moves ask for nothing and stopping changes nothing.
  EXPECT_EQ(machine.Move({0, 0}, view), DragGlideRequests{});
  EXPECT_EQ(machine.StopDrag(), DragGlideRequests{});
}

TEST(DragGlide, GlideEasesOutOverOneSecondAndTruncatesTowardZero) {
  FlatView view;
  view.centre = {0, 0};
  DragGlide machine;
  machine.Press({100, 100}, view);
  // Target 1000 units east and 1000 units south of the centre.
  machine.Release(MouseButton::kLeft, {200, 200}, 5000, view);
  struct Step {
    DWORD elapsed;
    MapPosition position;
    bool ends;
  };
  // cos((1000 - elapsed) * pi/2000) * 1000: -707.1 truncates to -707, not -708.
  // At exactly one second the curve reaches the target; the tick after it ends.
  const Step steps[] = {{50, {78, -78}, false},    {500, {707, -707}, false},    {950, {996, -996}, false},
                        {999, {999, -999}, false}, {1000, {1000, -1000}, false}, {1001, {1000, -1000}, true}};
  for (const Step& step : steps) {
    const DragGlideRequests r = machine.Tick(5000 + step.elapsed);
    ASSERT_TRUE(r.set_position) << step.elapsed;
    EXPECT_EQ(*r.set_position, step.position) << step.elapsed;
    EXPECT_EQ(r.glide_timer, step.ends ? TimerRequest::kKill : TimerRequest::kNone) << step.elapsed;
  }
  EXPECT_FALSE(machine.gliding());
  // A late tick after the end only kills the timer again.
  EXPECT_EQ(machine.Tick(9000), (DragGlideRequests{{}, TimerRequest::kKill}));
}

TEST(DragGlide, TickCountWrapCountsForwardAndGoingBackEndsTheGlide) {
  struct Case {
    DWORD start;
    DWORD now;
    bool ends;
  };
  const Case cases[] = {
      {0xFFFFFFF0u, 0x00000022u, false},  // 50 ms across the wrap
      {0xFFFFFFF0u, 0x000003D9u, true},   // over a second, across the wrap
      {5000, 4999, true},                 // the tick count went back past the start
      {0, 0xFFFFFFFFu, true},             // the same, across the wrap
  };
  for (const Case& c : cases) {
    FlatView view;
    view.centre = {0, 0};
    DragGlide machine;
    machine.Release(MouseButton::kLeft, {200, 100}, c.start, view);
    const DragGlideRequests r = machine.Tick(c.now);
    ASSERT_TRUE(r.set_position);
    EXPECT_EQ(r.set_position->longitude, c.ends ? 1000 : 78) << c.start << " " << c.now;
    EXPECT_EQ(r.glide_timer, c.ends ? TimerRequest::kKill : TimerRequest::kNone);
  }
}

TEST(DragGlide, AGlideKeepsRunningThroughADragAndANewClickRestartsIt) {
  FlatView view;
  view.centre = {0, 0};
  DragGlide machine;
  machine.Release(MouseButton::kLeft, {200, 100}, 0, view);  // glide 1000 east
  machine.Press({100, 100}, view);
  view.Apply(machine.Move({100, 110}, view));  // drag: latitude +100
  EXPECT_TRUE(machine.gliding());
  EXPECT_EQ(machine.Tick(500).set_position->longitude, 707);  // the glide's start stays where it was
  view.Apply(machine.Release(MouseButton::kLeft, {100, 110}, 600, view));
  EXPECT_TRUE(machine.gliding());
  // A second click while gliding starts a new glide from the centre then.
  view.centre = {2000, 0};
  machine.Press({150, 100}, view);
  const DragGlideRequests restart = machine.Release(MouseButton::kLeft, {150, 100}, 700, view);
  EXPECT_EQ(restart.glide_timer, TimerRequest::kStart);
  EXPECT_EQ(*machine.Tick(1200).set_position, (MapPosition{2353, 0}));
}

}  // namespace
