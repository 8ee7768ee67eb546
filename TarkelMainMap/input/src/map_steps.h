// The map steps of the wheel and the arrow keys.
#pragma once

#include <main_map_input/input_host.h>

namespace main_map_input {

// WM_MOUSEWHEEL's wParam: with exactly Shift held the centre moves delta / -4
// pixels vertically (a forward notch of 120 moves it 30 pixels north); with
// exactly Ctrl the scale steps one index (forward: out, to at most index 13;
// backward: in, to at least index 1) and the frame is asked for it even when
// it stayed. Any other key state does nothing.
void TurnWheel(InputHost& host, WPARAM wparam);

// The real scale one wheel notch of `delta` leads to from `real_scale`. A
// scale outside the table becomes index 0 (1:781) on a forward notch and
// stays on a backward one.
LONG ZoomedScale(LONG real_scale, int delta);

// WM_MAP_ARROWKEY: the centre moves 30 pixels in the key's direction; up
// and down keep the longitude, left and right the latitude. Other keys do
// nothing.
void StepForArrowKey(InputHost& host, WPARAM key);

}  // namespace main_map_input
