/*
 * Moves the map by repeated SetPosition requests whose size follows the distance between a fixed
 * origin and the cursor. Start keeps the origin in client pixels, and Tick turns it into a map
 * position afresh, so the origin stays put in the window while the map moves under it. Tick does
 * nothing unless Start has run and Stop has not.
 */
#include "autoscroll.h"

#include "origin_window.h"

#include <main_map_input/main_map_input.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/timer.h>
#include <user/window.h>

#include <cstdint>

namespace main_map_input {
namespace {

constexpr UINT kTickMs = 35;

// centre - (origin - cursor) / 4, the division truncating toward zero.
LONG Scrolled(LONG centre, LONG origin, LONG cursor) {
  // Origin 500, cursor 900 and centre 1000 give 1000 - (-400 / 4) = 1100. The 64-bit difference
  // cannot overflow.
  return static_cast<LONG>(centre - (static_cast<int64_t>(origin) - cursor) / 4);
}

}  // namespace

void AutoScroll::Start() {
  const HWND window = host_.Window();
  POINT cursor{};
  GetCursorPos(&cursor);
  origin_ = cursor;
  ScreenToClient(window, &origin_);
  marker_ = CreateOriginMarker(window, cursor);
  active_ = true;
  SetTimer(window, IDT_AUTOSCROLL, kTickMs, nullptr);
  SetCapture(window);
}

void AutoScroll::Stop() {
  if (!active_ && !marker_) return;
  active_ = false;
  KillTimer(host_.Window(), IDT_AUTOSCROLL);
  if (marker_) DestroyWindow(marker_);
  marker_ = 0;
}

void AutoScroll::Tick() {
  if (!active_) return;
  const HWND window = host_.Window();
  POINT cursor{};
  GetCursorPos(&cursor);
  // The timer is left running here, so scrolling resumes when the cursor comes back.
  if (WindowFromPoint(cursor) != window) return;
  KillTimer(window, IDT_AUTOSCROLL);
  ScreenToClient(window, &cursor);
  const map_window::MapPosition origin = host_.PositionAt(origin_);
  const map_window::MapPosition at_cursor = host_.PositionAt(cursor);
  const map_window::MapPosition centre = host_.Centre();
  if (IApplicationCommand* commands = host_.Commands())
    commands->SetPosition(Scrolled(centre.longitude, origin.longitude, at_cursor.longitude),
                          Scrolled(centre.latitude, origin.latitude, at_cursor.latitude));
  SetTimer(window, IDT_AUTOSCROLL, kTickMs, nullptr);
}

}  // namespace main_map_input
