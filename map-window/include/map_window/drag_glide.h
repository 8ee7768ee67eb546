// Dragging a map with the left or right button, and the glide a left click
// starts, as both map windows do it. The machine makes no window call: the
// window feeds it button and move events, its glide timer's ticks and the
// tick count, and carries out the requests it answers with (ask the frame for
// a position, start or kill the glide timer, take or release the capture, set
// a cursor). Positions come from the window's view of its plot control.
//
// Dragging keeps the place pressed under the cursor: each move asks for the
// centre plus the pressed position minus the position under the cursor. A
// left click that did not move glides the centre to the clicked place in one
// second on a cosine ease-out, one step per glide tick. The glide is
// independent of dragging: a drag during a glide lets both ask, and the last
// request wins.
#pragma once

#include <base/types.h>
#include <gdi/types.h>

#include <optional>

namespace map_window {

// A longitude and latitude in 1/256 arc-seconds.
struct MapPosition {
  LONG longitude = 0;
  LONG latitude = 0;
  friend bool operator==(const MapPosition&, const MapPosition&) = default;
};

// What the machine reads from the window's plot control.
class DragGlideView {
 public:
  virtual ~DragGlideView() = default;
  // The position under a client point of the window.
  virtual MapPosition PositionAt(POINT client) = 0;
  // The centre of the map.
  virtual MapPosition Centre() = 0;
};

enum class TimerRequest { kNone, kStart, kKill };
// kTake: release the capture (if any) and capture the mouse again.
enum class CaptureRequest { kNone, kTake, kRelease };
// kGrab: the grabbing hand of a drag; kArrow: the standard arrow.
enum class CursorRequest { kNone, kGrab, kArrow };

struct DragGlideRequests {
  std::optional<MapPosition> set_position;  // ask the frame for this centre
  TimerRequest glide_timer = TimerRequest::kNone;
  CaptureRequest capture = CaptureRequest::kNone;
  CursorRequest cursor = CursorRequest::kNone;
  friend bool operator==(const DragGlideRequests&, const DragGlideRequests&) = default;
};

enum class MouseButton { kLeft, kRight };

class DragGlide {
 public:
  static constexpr UINT kGlideTickMs = 50;
  static constexpr DWORD kGlideDurationMs = 1000;

  // A left or right press: ends a drag in progress (capture released, arrow
  // cursor), then starts one at `client`.
  DragGlideRequests Press(POINT client, DragGlideView& view);
  // A mouse move; only a drag answers it.
  DragGlideRequests Move(POINT client, DragGlideView& view);
  // A left or right release at `client`, `now` the 32-bit tick count: ends a
  // drag in progress; a left release that follows a press without movement
  // then starts the glide to the place under `client`.
  DragGlideRequests Release(MouseButton button, POINT client, DWORD now, DragGlideView& view);
  // Ends a drag in progress, as a press or release does (capture released,
  // arrow cursor); nothing when none is.
  DragGlideRequests StopDrag();
  // A tick of the glide timer at tick count `now`: the glide's next position,
  // the target itself (and the timer killed) once a second has passed or the
  // tick count went back past the glide's start.
  DragGlideRequests Tick(DWORD now);

  bool dragging() const { return dragging_; }
  bool gliding() const { return gliding_; }
  // Whether the pointer moved between the last press and now: the release
  // that follows ends a drag, not a click.
  bool moved() const { return moved_; }
  // The client point of the last press.
  POINT press_point() const { return press_point_; }

 private:
  bool dragging_ = false;
  bool moved_ = false;
  POINT press_point_{};
  MapPosition press_position_;

  bool gliding_ = false;
  DWORD glide_start_tick_ = 0;
  MapPosition glide_start_;
  MapPosition glide_target_;
};

}  // namespace map_window
