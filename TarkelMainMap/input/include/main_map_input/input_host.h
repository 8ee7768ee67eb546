// What the main map's input handlers need of the main map window. The
// component implements it; tests implement it over a plain window and a flat
// map. Positions are in 1/256 arc-seconds; pixels are client coordinates of
// the window, converted through the plot control with the map body as the
// view and at the map's current scale.
#pragma once

#include <interfaces/command_hub.h>
#include <map_window/drag_glide.h>

#include <base/types.h>
#include <gdi/types.h>
#include <user/message.h>

namespace main_map_input {

class InputHost : public map_window::DragGlideView {
 public:
  // The main map window.
  virtual HWND Window() = 0;
  // The plot control's real scale.
  virtual LONG RealScale() = 0;
  // The client pixel of a position (the plot control's GetViewPoint).
  virtual POINT PixelAt(map_window::MapPosition position) = 0;
  // The frame's command interface; null when there is none.
  virtual IApplicationCommand* Commands() = 0;
  // The scale mask at the map's centre as the location worker knows it
  // (0x3FFF while none is known): bit i set when scale index i has data.
  virtual DWORD ScaleMask() = 0;
  // The 32-bit millisecond tick count the click glide runs on.
  virtual DWORD TickCount();
  // A button was pressed and let go at `client` without the pointer moving
  // in between.
  virtual void Clicked(map_window::MouseButton button, POINT client) = 0;
};

}  // namespace main_map_input
