/*
 * Turns the map's raw values into label text: a scale picks a fixed string by its table index,
 * coordinates are formatted as narrow text and widened, and a land name is only shortened.
 */
#include "map_labels.h"

#include <kernel/codepage.h>
#include <map_window/angle_text.h>
#include <map_window/scale_table.h>

namespace tarkel_main_map {
namespace {

// By scale index; 1:781 (index 0) has no text.
constexpr const char16_t* kScaleTexts[] = {
    u"",          u"1/1,562",   u"1/3,125",   u"1/6,250",   u"1/12,500",    u"1/25,000",    u"1/50,000",
    u"1/100,000", u"1/200,000", u"1/400,000", u"1/800,000", u"1/1,600,000", u"1/3,200,000", u"1/6,400,000",
};
// ScaleText indexes this array with the scale table's index, so a scale added there without a text
// here stops the build.
static_assert(std::size(kScaleTexts) == map_window::kScaleCount);

// Widens char by char without decoding, which is right only for 7-bit text.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::u16string_view LandNameText(std::u16string_view land_name) {
  return kernel::Cp932Prefix(land_name, kLandNameBytes);
}

std::u16string ScaleText(LONG real_scale) {
  const int index = map_window::RealScaleToIndex(real_scale);
  // The negative index of an unlisted scale must be caught before the array is read; 12500 has
  // index 4 and gives "1/12,500".
  return index < 0 ? std::u16string() : std::u16string(kScaleTexts[index]);
}

std::u16string LongitudeText(LONG longitude) { return Ascii(map_window::LongitudeToText(longitude)); }
std::u16string LatitudeText(LONG latitude) { return Ascii(map_window::LatitudeToText(latitude)); }

}  // namespace tarkel_main_map
