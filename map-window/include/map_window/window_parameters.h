// What tells the main map window and the sub map window apart where they
// share code: their identifiers, skin parts, glide timer, cursors and close
// button.
#pragma once

#include <user/message.h>

namespace map_window {

struct WindowParameters {
  const char16_t* window_id;          // the frame's identifier of the window
  const char16_t* skin_window_id;     // its skin window item
  const char16_t* body_part;          // the map area
  const char16_t* bottom_right_part;  // the sizing corner
  UINT_PTR glide_timer;               // the click glide's timer
  int drag_cursor;                    // resource id: the grabbing hand while dragging
  int body_cursor;                    // resource id: the hand over the map area
  int close_button;                   // control id of the close button
  const char16_t* close_button_part;  // its skin part
};

inline constexpr WindowParameters kMainMapWindow{
    u"TarkelMainMap",   u"MainWindow", u"MainWindow.BodyBase", u"MainWindow.BottomRight", 105, 204, 214, 1002,
    u"MainWindow.Close"};

inline constexpr WindowParameters kSubMapWindow{
    u"TarkelSubMap",   u"SubWindow", u"SubWindow.BodyBase", u"SubWindow.BottomRight", 109, 202, 206, 1000,
    u"SubWindow.Close"};

}  // namespace map_window
