#include <map_window/drag_glide.h>

#include <cmath>
#include <cstdint>

namespace map_window {
namespace {

// The glide's angle per remaining millisecond: pi/2000, so that the angle runs
// from pi/2 at the start down to 0 at the end of the second.
constexpr double kGlideRadiansPerMs = 0.0015707963;

// a + b - c without overflow in between; positions stay far inside LONG.
LONG Offset(LONG a, LONG b, LONG c) { return static_cast<LONG>(static_cast<int64_t>(a) + b - c); }

// start + cos(angle) * (target - start), truncated toward zero.
LONG EaseOut(LONG start, LONG target, double angle) {
  const double span = static_cast<double>(target) - static_cast<double>(start);
  return static_cast<LONG>(std::cos(angle) * span + static_cast<double>(start));
}

}  // namespace

DragGlideRequests DragGlide::Press(POINT client, DragGlideView& view) {
  DragGlideRequests requests = StopDrag();
  requests.capture = CaptureRequest::kTake;
  moved_ = false;
  press_point_ = client;
  dragging_ = true;
  press_position_ = view.PositionAt(client);
  requests.cursor = CursorRequest::kGrab;
  return requests;
}

DragGlideRequests DragGlide::Move(POINT client, DragGlideView& view) {
  if (!dragging_) return {};
  moved_ = true;
  const MapPosition cursor = view.PositionAt(client);
  const MapPosition centre = view.Centre();
  DragGlideRequests requests;
  requests.set_position = MapPosition{Offset(centre.longitude, press_position_.longitude, cursor.longitude),
                                      Offset(centre.latitude, press_position_.latitude, cursor.latitude)};
  return requests;
}

DragGlideRequests DragGlide::Release(MouseButton button, POINT client, DWORD now, DragGlideView& view) {
  DragGlideRequests requests = StopDrag();
  if (button != MouseButton::kLeft || moved_) return requests;
  glide_target_ = view.PositionAt(client);
  glide_start_ = view.Centre();
  glide_start_tick_ = now;
  gliding_ = true;
  requests.glide_timer = TimerRequest::kStart;
  return requests;
}

DragGlideRequests DragGlide::StopDrag() {
  if (!dragging_) return {};
  dragging_ = false;
  DragGlideRequests requests;
  requests.capture = CaptureRequest::kRelease;
  requests.cursor = CursorRequest::kArrow;
  return requests;
}

DragGlideRequests DragGlide::Tick(DWORD now) {
  DragGlideRequests requests;
  if (!gliding_) {
    requests.glide_timer = TimerRequest::kKill;
    return requests;
  }
  // Unsigned: a tick count that wrapped since the start still counts forward,
  // and one that went back past the start gives more than the whole second.
  const DWORD remaining = glide_start_tick_ - now + kGlideDurationMs;
  if (remaining < kGlideDurationMs) {
    const double angle = remaining * kGlideRadiansPerMs;
    requests.set_position = MapPosition{EaseOut(glide_start_.longitude, glide_target_.longitude, angle),
                                        EaseOut(glide_start_.latitude, glide_target_.latitude, angle)};
    return requests;
  }
  gliding_ = false;
  requests.set_position = glide_target_;
  requests.glide_timer = TimerRequest::kKill;
  return requests;
}

}  // namespace map_window
