// The controller's arithmetic, apart from its windows: the slider steps of
// the real scales, what the zoom buttons and the slider ask for, the scale
// picture of a scale, the home position and the addresses of the pages.
//
// Step k is the real scale 6,400,000 >> k: step 0 is the widest scale
// (1:6,400,000), step 12 the finest the slider shows (1:1,562), step 13 the
// map's finest (1:781), which the slider shows at 12.
#pragma once

#include <base/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarkel_controler {

inline constexpr int kSliderMax = 12;

// The step of a real scale of the map's table; nullopt for any other scale.
std::optional<int> StepOfScale(LONG real_scale);
// The real scale at step `step`, held to 0 .. 13.
LONG ScaleOfStep(int step);

// The scale a zoom button asks for from the current scale: one step wider
// (out) or finer (in), held to 0 .. 12; nullopt for a scale outside the
// table, where there is nothing to step from.
enum class Zoom { kOut, kIn };
std::optional<LONG> ZoomTarget(LONG current_scale, Zoom zoom);

// The scale a slider notification asks for: a page up or down steps as the
// zoom buttons do, a released thumb asks for the scale of its position;
// nullopt for every other code (and for a page from outside the table).
std::optional<LONG> SliderTarget(WORD code, WORD position, LONG current_scale);

// The scale picture (0 for 1:1,562 .. 12 for 1:6,400,000) of a real scale;
// nullopt for any other scale, which keeps the picture shown.
std::optional<int> ScalePicture(LONG real_scale);

// The frame's start-up home position, used for any stored value below 1.
struct HomePosition {
  LONG longitude;
  LONG latitude;
  LONG real_scale;
};
inline constexpr HomePosition kDefaultHome{128761088, 32836352, 25000};
HomePosition HomeOrDefaults(HomePosition stored);

// The direction (degrees clockwise from north) a direction button moves the
// map in; 0 for any other id.
LONG AngleOfButton(int id);

// The file URL of the page `page` ("Favorites/favorites_top.html") under the
// Plugins folder of the installation folder `base_folder` (UTF-8): an
// absolute path, percent-encoded byte by byte except for unreserved
// characters and "/". Empty when `base_folder` is not absolute.
std::string PageUrl(std::string_view base_folder, std::string_view page);

}  // namespace tarkel_controler
