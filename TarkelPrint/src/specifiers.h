// The format specifiers of the printed header and footer texts: %c the map's
// centre, %s its scale, %l the land name, %d today's date, %t the time.
// The values are worked out once per print job (the land name only when a
// text asks for it, since the map may wait for it), then each text takes the
// first occurrence of each specifier; later occurrences stay as written.
#pragma once

#include <base/types.h>

#include <ctime>
#include <string>
#include <string_view>

struct ITarkelMapWindow;

namespace tarkel_print {

// Texts longer than this are cut after expansion (on a character boundary).
inline constexpr size_t kMaxPrintText = 259;

struct SpecifierValues {
  std::u16string centre;  // "E139.45.30.5 N35.40.52.3"
  std::u16string scale;   // "1/25000", or "？" for a scale outside the table
  std::u16string land;
  std::u16string date;  // "2026/12/18 " with its trailing blank
  std::u16string time;  // "4:05:09"
};

// "1/<scale>" for the fourteen real scales, "？" for any other value.
std::u16string ScaleLabel(LONG real_scale);

// The values for `map` (null: only the date and time) at the local time `now`.
SpecifierValues ComputeSpecifierValues(ITarkelMapWindow* map, bool with_land_name, const std::tm& now);

// Whether any of the texts holds `specifier` ("%l").
bool AnyHolds(const std::u16string* texts, size_t count, std::u16string_view specifier);

// `text` with the first occurrence of each specifier replaced by its value;
// inserted values are never searched again. At most kMaxPrintText characters.
std::u16string ExpandSpecifiers(std::u16string_view text, const SpecifierValues& values);

// Cuts `text` to at most `limit` UTF-16 units without splitting a pair.
std::u16string CutText(std::u16string_view text, size_t limit);

}  // namespace tarkel_print
