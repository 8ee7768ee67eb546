/*
 * Reads the user's display choices through the frame's profile and folder components and applies
 * the palette and division colour to the vector control. The frame getters hand out plain IUnknown
 * pointers, which are queried for the wanted interface. A missing component or failed read leaves
 * a default, an off flag or an empty string, so callers get no error code.
 */
#include <map_window/display_settings.h>

#include <interfaces/product_info.h>
#include <interfaces/profiles.h>

#include <automation/bstr.h>
#include <com/ptr.h>

namespace map_window {
namespace {

template <class I>
com::ComPtr<I> FrameComponent(IApplicationCommand* frame, HRESULT (IApplicationCommand::*getter)(IUnknown**)) {
  if (!frame) return nullptr;
  com::ComPtr<IUnknown> component;
  if (FAILED((frame->*getter)(component.ReleaseAndGetAddressOf()))) return nullptr;
  return com::QueryTo<I>(component.Get());
}

// A failed read counts as off, even if the getter changed the flag before failing.
bool ReadFlag(IZORUserProfile* profile, HRESULT (IZORUserProfile::*getter)(VARIANT_BOOL*)) {
  VARIANT_BOOL flag = VARIANT_FALSE;
  return SUCCEEDED((profile->*getter)(&flag)) && flag != VARIANT_FALSE;
}

}  // namespace

DisplaySettings ReadDisplaySettings(IApplicationCommand* frame) {
  DisplaySettings settings;
  com::ComPtr<IZORUserProfile> profile = FrameComponent<IZORUserProfile>(frame, &IApplicationCommand::get_UserProfile);
  if (!profile) return settings;
  settings.scale_bar = ReadFlag(profile.Get(), &IZORUserProfile::get_LGage);
  settings.center_mark = ReadFlag(profile.Get(), &IZORUserProfile::get_CenterMark);
  settings.division = ReadFlag(profile.Get(), &IZORUserProfile::get_Division);
  automation::Bstr palette;
  if (SUCCEEDED(profile->get_Palette(palette.ReleaseAndGetAddressOf()))) settings.palette = palette.View();
  return settings;
}

std::u16string ReadPalettesFolder(IApplicationCommand* frame) {
  com::ComPtr<IZORUserFolder> folder = FrameComponent<IZORUserFolder>(frame, &IApplicationCommand::get_UserFolder);
  automation::Bstr path;
  if (!folder || FAILED(folder->get_PalettesFolder(path.ReleaseAndGetAddressOf()))) return {};
  return std::u16string(path.View());
}

// The palette must be a bare file name, so that the path stays inside the folder: separators,
// embedded nulls, "." and ".." give an empty path. "Roads" in "C:/Palettes" gives
// "C:/Palettes/Roads.plx".
std::u16string PalettePath(std::u16string_view palettes_folder, std::u16string_view palette) {
  if (palette.empty() || palette == u"." || palette == u"..") return {};
  if (palette.find_first_of(u"/\\") != std::u16string_view::npos || palette.find(u'\0') != std::u16string_view::npos)
    return {};
  std::u16string path(palettes_folder);
  path += u'/';
  path += palette;
  path += u".plx";
  return path;
}

void ApplyDisplaySettings(IVectorAccessCtrl* vector, std::u16string_view palettes_folder,
                          const DisplaySettings& settings) {
  if (!vector) return;
  const std::u16string path = PalettePath(palettes_folder, settings.palette);
  if (!path.empty()) {
    automation::Bstr file(path);
    vector->ImportPalette(file.Get());
  }
  // Follows the import, so this is the last colour written here. With the flag off, no colour is
  // set.
  if (settings.division) vector->SetObjectColor(kDivisionObjectIndex, kDivisionColor);
}

}  // namespace map_window
