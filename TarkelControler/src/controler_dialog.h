// The controller's dialog: its template and the table of its controls, each
// with the skin part that draws it.
#pragma once

#include <user/dialog.h>

#include <span>

namespace tarkel_controler {

enum ControlId : int {
  kNorthWest = 201,
  kNorth = 202,
  kNorthEast = 203,
  kZoomOut = 206,
  kSlider = 207,
  kWest = 209,
  kHome = 210,
  kEast = 211,
  kSouthWest = 212,
  kSouth = 213,
  kSouthEast = 214,
  kZoomIn = 215,
  kQuit = 222,
  kOnline = 223,
  kSubMap = 224,
  kPrint = 225,
  kSearch = 226,
  kFavorites = 227,
  kDisplay = 228,
  kEnvironment = 229,
  kOffline = 231,
  kOnlineStatus = 232,
  kOfflineStatus = 233,
  kScalePicture = 234,
};

// How a control is skinned.
enum class ControlKind { kDirection, kPush, kCheck, kSlider, kSwitch, kStatus, kPicture };

struct ControlSpec {
  int id;
  ControlKind kind;
  const char16_t* text;  // the template's text
  const char16_t* part;  // the skin part that draws it
};

// Every control, direction buttons first in the order NorthWest .. SouthEast.
std::span<const ControlSpec> Controls();

inline constexpr char16_t kSkinId[] = u"Controler";
inline constexpr char16_t kTitle[] = u"Velmora ZendraNet";

// The dialog: a hidden pop-up with a caption and a minimize box (the skin
// hides both once loaded) holding every control of the table.
DialogTemplate ControlerTemplate();

}  // namespace tarkel_controler
