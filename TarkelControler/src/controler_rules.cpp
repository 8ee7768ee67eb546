/*
 * Plain calculations on scales, positions and paths, keeping no state between calls. A real scale
 * becomes a slider step through its index in the map's scale table, is moved or clamped as a step,
 * and turns back into a scale by a shift. A scale outside the table comes back as nullopt, so the
 * caller decides what to keep.
 */
#include "controler_rules.h"

#include <map_scales/map_scales.h>
#include <user/controls.h>

#include <algorithm>

namespace tarkel_controler {
namespace {

constexpr LONG kWidestScale = 6400000;
constexpr int kFinestStep = 13;

// Unreserved characters of a URL, and the path separator, stay as they are.
bool KeptInUrl(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~' || c == '/';
}

}  // namespace

std::optional<int> StepOfScale(LONG real_scale) {
  const int index = map_scales::IndexOf(real_scale);
  if (index < 0) return std::nullopt;
  // The table runs from the finest scale to the widest: index 0 (1:781) gives step 13, index 13
  // (1:6,400,000) gives step 0.
  return kFinestStep - index;
}

// Step 8 gives 6,400,000 >> 8 = 25,000; at step 12 the shift drops the half of 1562.5.
LONG ScaleOfStep(int step) { return kWidestScale >> std::clamp(step, 0, kFinestStep); }

std::optional<LONG> ZoomTarget(LONG current_scale, Zoom zoom) {
  const std::optional<int> step = StepOfScale(current_scale);
  if (!step) return std::nullopt;
  int k = *step;
  if (zoom == Zoom::kOut && k > 0) --k;
  if (zoom == Zoom::kIn && k < kSliderMax) ++k;
  return ScaleOfStep(k);
}

std::optional<LONG> SliderTarget(WORD code, WORD position, LONG current_scale) {
  switch (code) {
    case TB_PAGEUP: return ZoomTarget(current_scale, Zoom::kOut);
    case TB_PAGEDOWN: return ZoomTarget(current_scale, Zoom::kIn);
    case TB_THUMBPOSITION: return ScaleOfStep(std::min<int>(position, kSliderMax));
    default: return std::nullopt;
  }
}

std::optional<int> ScalePicture(LONG real_scale) {
  const int index = map_scales::IndexOf(real_scale);
  if (index < 1) return std::nullopt;  // 1:781 has no picture of its own
  return index - 1;
}

HomePosition HomeOrDefaults(HomePosition stored) {
  // Each value falls back on its own, so one missing value does not discard the other two.
  const auto value_or = [](LONG value, LONG fallback) { return value < 1 ? fallback : value; };
  return {value_or(stored.longitude, kDefaultHome.longitude), value_or(stored.latitude, kDefaultHome.latitude),
          value_or(stored.real_scale, kDefaultHome.real_scale)};
}

LONG AngleOfButton(int id) {
  static constexpr std::pair<int, LONG> kAngles[] = {{201, 315}, {202, 0},   {203, 45},  {209, 270},
                                                     {211, 90},  {212, 225}, {213, 180}, {214, 135}};
  for (const auto& [button, angle] : kAngles)
    if (button == id) return angle;
  return 0;
}

std::string PageUrl(std::string_view base_folder, std::string_view page) {
  if (base_folder.empty() || base_folder.front() != '/') return {};
  std::string path(base_folder);
  if (path.back() != '/') path += '/';
  path += "Plugins/";
  path += page;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The bytes are read as unsigned: a negative char would give a negative index into kHex. A space
  // (0x20) becomes %20.
  for (const unsigned char c : path) {
    if (KeptInUrl(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

}  // namespace tarkel_controler
