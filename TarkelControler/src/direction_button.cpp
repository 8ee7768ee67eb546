#include "direction_button.h"

#include "controler_rules.h"

#include <user/controls.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/window.h>

namespace tarkel_controler {

bool DirectionButton::Attach(HWND dialog, int id, MoveMapRequest move_map) {
  move_map_ = std::move(move_map);
  // The angle is the button's from the start, so even a stop before the
  // first press names its direction.
  angle_ = AngleOfButton(id);
  return Subclass(GetDlgItem(dialog, id));
}

void DirectionButton::Request(LONG action) {
  if (move_map_) move_map_(angle_, kMoveDistance, action);
}

void DirectionButton::StopIfMoving() {
  if (!moving_) return;
  moving_ = false;
  Request(kMoveStop);
}

bool DirectionButton::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the second press of a quick pair starts a move as well
      moving_ = true;
      Request(kMoveStart);
      break;
    case WM_LBUTTONUP:
      moving_ = false;
      Request(kMoveStop);
      break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
    case WM_DESTROY: StopIfMoving(); break;
    case WM_ENABLE:
      if (!wparam) {
        moving_ = false;
        Request(kMoveStop);
        break;
      }
      InvalidateRect(window(), nullptr, FALSE);
      *result = 0;
      return true;
    case WM_TIMER: *result = 0; return true;
    default: break;
  }
  return SkinButton::OnMessage(message, wparam, lparam, result);
}

}  // namespace tarkel_controler
