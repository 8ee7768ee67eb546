// The user's display settings as the map windows apply them: the scale bar
// and centre mark shown over the map, the palette imported into the vector
// map object, and administrative boundaries (object index 30) drawn red.
#pragma once

#include <interfaces/command_hub.h>
#include <interfaces/map_engine.h>

#include <base/types.h>

#include <string>

namespace map_window {

// Object index and colour of the boundaries shown with the Division setting.
inline constexpr LONG kDivisionObjectIndex = 30;
inline constexpr OLE_COLOR kDivisionColor = 0x000000FF;

struct DisplaySettings {
  bool scale_bar = false;    // LGage
  bool center_mark = false;  // CenterMark
  bool division = false;     // Division
  std::u16string palette;    // Palette: a palette's name
};

// The user profile's settings, from the frame's UserProfile; a missing
// profile or property leaves its default.
DisplaySettings ReadDisplaySettings(IApplicationCommand* frame);

// The user folder's PalettesFolder; empty when there is none.
std::u16string ReadPalettesFolder(IApplicationCommand* frame);

// folder + "/" + name + ".plx"; empty when the name is not a plain file name
// (empty, ".", "..", or holding a path separator), so that a profile cannot
// point the import at any file.
std::u16string PalettePath(std::u16string_view palettes_folder, std::u16string_view palette);

// Imports the palette (result not looked at; nothing for a refused path) and,
// with Division set, colours the boundaries. An unset Division leaves them as
// the palette gives them.
void ApplyDisplaySettings(IVectorAccessCtrl* vector, std::u16string_view palettes_folder,
                          const DisplaySettings& settings);

}  // namespace map_window
