/*
 * Works out the values that stand behind the header and footer specifiers and puts them into the
 * texts. ComputeSpecifierValues gathers them from the map and a given time, and ExpandSpecifiers
 * then fills each text from that one set, so the texts of a job agree with each other. AnyHolds
 * lets a caller find out beforehand whether the land name is needed.
 */
#include "specifiers.h"

#include <automation/bstr.h>
#include <automation/variant.h>
#include <interfaces/map_window.h>
#include <map_scales/map_scales.h>
#include <map_window/angle_text.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace tarkel_print {
namespace {

// Widens byte by byte, which is right for ASCII only; a multi-byte UTF-8 character would come out
// as several wrong units.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::u16string ScaleLabel(LONG real_scale) {
  if (map_scales::IndexOf(real_scale) < 0) return u"？";
  return u"1/" + Ascii(std::to_string(real_scale));
}

SpecifierValues ComputeSpecifierValues(ITarkelMapWindow* map, bool with_land_name, const std::tm& now) {
  SpecifierValues values;
  char buffer[32];
  // The trailing blank keeps date and time apart in a text such as "%d%t".
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d ", &now);
  values.date = Ascii(buffer);
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
  values.time = Ascii(buffer);
  // Set before the null test, so a job without a map still has a scale label.
  values.scale = ScaleLabel(0);
  if (map == nullptr) return values;

  LONG longitude = 0, latitude = 0, real_scale = 0;
  map->get_Longitude(&longitude);
  map->get_Latitude(&latitude);
  map->get_RealScale(&real_scale);
  values.centre = Ascii(map_window::LongitudeToText(longitude) + " " + map_window::LatitudeToText(latitude));
  values.scale = ScaleLabel(real_scale);
  // When the name isn't asked for or the call fails, `land` stays empty and %l expands to nothing.
  if (with_land_name) {
    automation::Bstr land;
    if (SUCCEEDED(map->GetLandName(land.ReleaseAndGetAddressOf()))) values.land = std::u16string(land.View());
  }
  return values;
}

bool AnyHolds(const std::u16string* texts, size_t count, std::u16string_view specifier) {
  return std::any_of(texts, texts + count,
                     [&](const std::u16string& text) { return text.find(specifier) != std::u16string::npos; });
}

std::u16string CutText(std::u16string_view text, size_t limit) {
  // With a limit of 259 and a high surrogate as the 259th unit, 258 units are kept. The test for
  // end > 0 keeps a limit of 0 from reading before the text.
  if (text.size() <= limit) return std::u16string(text);
  size_t end = limit;
  // A high surrogate left at the end would lose its pair.
  if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  return std::u16string(text.substr(0, end));
}

std::u16string ExpandSpecifiers(std::u16string_view text, const SpecifierValues& values) {
  const std::array<std::pair<std::u16string_view, const std::u16string*>, 5> specifiers = {{
      {u"%c", &values.centre},
      {u"%s", &values.scale},
      {u"%l", &values.land},
      {u"%d", &values.date},
      {u"%t", &values.time},
  }};
  // Where each specifier first occurs in the text as written.
  std::vector<std::pair<size_t, const std::u16string*>> found;
  // Searching the original text, not the result, is what keeps a "%s" inside an inserted land name
  // from being expanded.
  for (const auto& [specifier, value] : specifiers) {
    const size_t at = text.find(specifier);
    if (at != std::u16string_view::npos) found.emplace_back(at, value);
  }
  // The table's order is not the text's order, and the copying below must run from left to right.
  // Two specifiers can't share a position, so the pointers never decide the order.
  std::sort(found.begin(), found.end());
  std::u16string result;
  size_t copied = 0;
  for (const auto& [at, value] : found) {
    result.append(text.substr(copied, at - copied));
    result.append(*value);
    // Each specifier is two units long. Matches can't overlap, so `at - copied` never goes below
    // zero. For "A%sB", "A" is copied, the scale is added, and copying goes on at 3 with "B".
    copied = at + 2;
  }
  result.append(text.substr(copied));
  return CutText(result, kMaxPrintText);
}

}  // namespace tarkel_print
