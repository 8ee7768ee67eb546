/*
 * Turns wheel notches and arrow keys into position and scale requests on the host's command
 * object. A move takes the centre to its pixel, shifts that pixel and converts it back, so a step
 * has the same length on screen at any scale. Nothing is kept between calls.
 */
#include "map_steps.h"

#include <map_window/scale_table.h>
#include <user/input.h>

#include <algorithm>
#include <iterator>

namespace main_map_input {
namespace {

constexpr int kArrowStepPixels = 30;
constexpr int kWheelPixelDivisor = -4;
constexpr int kWidestWheelIndex = 13;
constexpr int kClosestWheelIndex = 1;

struct ArrowStep {
  UINT key;
  int dx;
  int dy;
};
constexpr ArrowStep kArrowSteps[] = {{VK_LEFT, -kArrowStepPixels, 0},
                                     {VK_UP, 0, -kArrowStepPixels},
                                     {VK_RIGHT, kArrowStepPixels, 0},
                                     {VK_DOWN, 0, kArrowStepPixels}};

}  // namespace

LONG ZoomedScale(LONG real_scale, int delta) {
  const int before = map_window::RealScaleToIndex(real_scale);
  int index = before;
  // Just the sign of delta counts: 240 moves one index, as 120 does, and 0 goes the backward way.
  if (delta > 0) {
    if (index < kWidestWheelIndex) ++index;
  } else if (index > kClosestWheelIndex) {
    --index;
  }
  // An unchanged index hands back the given scale itself, so a scale outside the table is not
  // looked up by an index it does not have.
  return index == before ? real_scale : map_window::IndexToRealScale(index);
}

void TurnWheel(InputHost& host, WPARAM wparam) {
  IApplicationCommand* commands = host.Commands();
  if (!commands) return;
  const WORD keys = LOWORD(wparam);
  const SHORT delta = GET_WHEEL_DELTA_WPARAM(wparam);
  if (keys == MK_SHIFT) {
    POINT pixel = host.PixelAt(host.Centre());
    // Client y grows downward, hence the negative divisor. The division truncates: a delta of 3
    // shifts nothing, yet the position is still sent.
    pixel.y += delta / kWheelPixelDivisor;
    const map_window::MapPosition to = host.PositionAt(pixel);
    commands->SetPosition(to.longitude, to.latitude);
  } else if (keys == MK_CONTROL) {
    commands->SetRealScale(ZoomedScale(host.RealScale(), delta));
  }
}

void StepForArrowKey(InputHost& host, WPARAM key) {
  const auto* step =
      std::find_if(std::begin(kArrowSteps), std::end(kArrowSteps), [key](const ArrowStep& s) { return s.key == key; });
  IApplicationCommand* commands = host.Commands();
  if (step == std::end(kArrowSteps) || !commands) return;
  const map_window::MapPosition centre = host.Centre();
  POINT pixel = host.PixelAt(centre);
  pixel.x += step->dx;
  pixel.y += step->dy;
  const map_window::MapPosition to = host.PositionAt(pixel);
  // The coordinate across the movement comes from the centre itself, since a trip through whole
  // pixels could round it and let the map drift sideways.
  if (step->dy != 0)
    commands->SetPosition(centre.longitude, to.latitude);
  else
    commands->SetPosition(to.longitude, centre.latitude);
}

}  // namespace main_map_input
