// The continuous move other components start and stop through the frame
// (OnMoveMap): one step per tick of IDT_CONTINUOUSMOVE. The moving position
// is kept here and not read back from the map, so where the frame clamps the
// centre at the map's edge the moving position runs on.
#pragma once

#include <main_map_input/input_host.h>

namespace main_map_input {

class ContinuousMove {
 public:
  explicit ContinuousMove(InputHost& host) : host_(host) {}

  // Starts from the map's centre with steps of `distance` pixels toward the
  // bearing `angle` (a multiple of 45; another angle keeps the steps of the
  // move before). Remembers which window holds the mouse capture.
  void Start(LONG angle, LONG distance);
  // The move ends after one more step.
  void Stop() { active_ = false; }
  // A tick: the next step, and the timer killed when the move was stopped.
  // When the window that held the capture at the start no longer holds it,
  // the timer is killed without a step.
  void Tick();
  // Ends the move at once (the window goes away).
  void End();

 private:
  InputHost& host_;
  map_window::MapPosition moving_;
  LONG longitude_step_ = 0;
  LONG latitude_step_ = 0;
  bool active_ = false;
  HWND capture_holder_ = 0;
};

}  // namespace main_map_input
