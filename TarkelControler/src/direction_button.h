// A skinned push button that moves the main map while it is held: a press
// starts a continuous move in the button's direction, the release stops it
// (the button holds the capture, so a release outside it counts too).
//
// The move also stops when the button is disabled (a modal box disables the
// panel and with it these buttons), when it loses the capture some other way,
// and when it is destroyed, so that no move is left running. Enabling only
// repaints the button, so it leaves its Disable picture at once.
#pragma once

#include <skin_window/skin_button.h>

#include <functional>

namespace tarkel_controler {

// Asks the frame to move the map: angle (degrees clockwise from north),
// distance in pixels per step, action (start or stop).
using MoveMapRequest = std::function<void(LONG angle, LONG distance, LONG action)>;

inline constexpr LONG kMoveDistance = 30;
inline constexpr LONG kMoveStart = 1;
inline constexpr LONG kMoveStop = 3;

class DirectionButton : public skin_window::SkinButton {
 public:
  DirectionButton() = default;

  // Takes over the dialog item `id` of `dialog`; its moves go to `move_map`.
  bool Attach(HWND dialog, int id, MoveMapRequest move_map);
  // Forgets where its moves go (the controller is going away).
  void Detach() { move_map_ = nullptr; }

 protected:
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

 private:
  void Request(LONG action);
  void StopIfMoving();

  MoveMapRequest move_map_;
  LONG angle_ = 0;
  bool moving_ = false;
};

}  // namespace tarkel_controler
