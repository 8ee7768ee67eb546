#include "continuous_move.h"

#include <main_map_input/main_map_input.h>
#include <user/input.h>
#include <user/timer.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace main_map_input {
namespace {

constexpr UINT kTickMs = 30;

// The pixel offset, in units of the distance, whose position lies one step
// behind the centre for each bearing (y grows downward): moving north, the
// position one step south of the centre is where the centre came from.
struct Bearing {
  LONG angle;
  int dx;
  int dy;
};
constexpr Bearing kBearings[] = {{0, 0, 1},    {45, -1, 1},  {90, -1, 0}, {135, -1, -1},
                                 {180, 0, -1}, {225, 1, -1}, {270, 1, 0}, {315, 1, 1}};

// a + b held at the ends of LONG: a move left running stops at the end of
// the number range instead of wrapping, and any distance a page passes is
// safe to multiply.
LONG Advance(LONG a, int64_t b) {
  return static_cast<LONG>(
      std::clamp<int64_t>(a + b, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

}  // namespace

void ContinuousMove::Start(LONG angle, LONG distance) {
  const map_window::MapPosition centre = host_.Centre();
  const auto* bearing =
      std::find_if(std::begin(kBearings), std::end(kBearings), [angle](const Bearing& b) { return b.angle == angle; });
  if (bearing != std::end(kBearings)) {
    POINT pixel = host_.PixelAt(centre);
    pixel.x = Advance(pixel.x, int64_t{bearing->dx} * distance);
    pixel.y = Advance(pixel.y, int64_t{bearing->dy} * distance);
    const map_window::MapPosition behind = host_.PositionAt(pixel);
    longitude_step_ = bearing->dx ? Advance(centre.longitude, -int64_t{behind.longitude}) : 0;
    latitude_step_ = bearing->dy ? Advance(centre.latitude, -int64_t{behind.latitude}) : 0;
  }
  moving_ = centre;
  capture_holder_ = GetCapture();
  SetTimer(host_.Window(), IDT_CONTINUOUSMOVE, kTickMs, nullptr);
  active_ = true;
}

void ContinuousMove::Tick() {
  if (capture_holder_ && GetCapture() != capture_holder_) {
    End();
    return;
  }
  moving_ = {Advance(moving_.longitude, longitude_step_), Advance(moving_.latitude, latitude_step_)};
  if (IApplicationCommand* commands = host_.Commands()) commands->SetPosition(moving_.longitude, moving_.latitude);
  if (!active_) KillTimer(host_.Window(), IDT_CONTINUOUSMOVE);
}

void ContinuousMove::End() {
  active_ = false;
  capture_holder_ = 0;
  KillTimer(host_.Window(), IDT_CONTINUOUSMOVE);
}

}  // namespace main_map_input
