// Map shortcut files (".llx"): one place on the map as a small XML document,
//
//   <MapShortcut><Longitude>128761088</Longitude><Latitude>32836352</Latitude>
//     <RealScale>25000</RealScale></MapShortcut>
//
// longitude and latitude in 1/256 arc-second units and the real scale as its
// denominator, each a decimal integer; the place's title is the file's name.
// The favorites keep one such file per place, and the main program and the
// main map open one named on the command line. Files go through the XML
// document object ("Microsoft.XMLDOM"), which loads with the safe settings:
// no network, no document type declaration, and the limits of a settings file.
#pragma once

#include <base/hresult.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace map_shortcut {

struct Place {
  int32_t longitude = 0;
  int32_t latitude = 0;
  int32_t real_scale = 0;
};

// The values a file holds; each is absent when its element is missing or its
// text is not a decimal 32-bit integer (all are absent when the root element
// is not MapShortcut).
struct Fields {
  std::optional<int32_t> longitude;
  std::optional<int32_t> latitude;
  std::optional<int32_t> real_scale;
  bool operator==(const Fields&) const = default;
};

// Reads the file at `path` (UTF-8). nullopt when it does not load as an XML
// document; otherwise the first child element of each name below the root
// MapShortcut, in any order.
std::optional<Fields> Read(const std::string& path);

// The longest path a command line may name (MAX_PATH less its terminator).
inline constexpr size_t kMaxCommandPath = 259;

// The place of the shortcut a command line names: the text with every double
// quote taken out is the file's path. Nothing when that path is empty or
// longer than kMaxCommandPath bytes (refused, never cut, as a cut path may
// name another file), when the file does not load, when its root is not
// MapShortcut, or when one of the three values is missing or not a number.
std::optional<Place> ReadCommandLinePath(std::string_view command_text);

// Writes a new file at `path`: the root and its three children in the order
// Longitude, Latitude, RealScale, no XML declaration. The file appears whole
// or not at all (it is written beside the destination and then moved there),
// and an existing file is never replaced:
// HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) then. Other failures are the XML
// document's or the file system's, with nothing left behind.
HRESULT WriteNew(const std::string& path, const Place& place);

// A decimal 32-bit integer: white space around it, an optional sign, ASCII
// digits. nullopt for anything else or a value out of range.
std::optional<int32_t> ParseNumber(std::u16string_view text);

}  // namespace map_shortcut
