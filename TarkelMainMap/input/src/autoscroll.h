// The middle button's autoscroll: a middle click marks its point as the
// origin and captures the mouse; then every IDT_AUTOSCROLL tick moves the
// centre a quarter of the map distance from the origin to the cursor, toward
// the cursor, while the cursor is over the main map window itself (over the
// marker, a control or another window the map waits).
#pragma once

#include <main_map_input/input_host.h>

namespace main_map_input {

class AutoScroll {
 public:
  explicit AutoScroll(InputHost& host) : host_(host) {}

  bool active() const { return active_; }
  // Starts at the cursor: origin marker, timer, capture.
  void Start();
  // Kills the timer and destroys the marker; the capture and the cursor are
  // the caller's, which the drag shares.
  void Stop();
  void Tick();

 private:
  InputHost& host_;
  bool active_ = false;
  POINT origin_{};  // client coordinates
  HWND marker_ = 0;
};

}  // namespace main_map_input
