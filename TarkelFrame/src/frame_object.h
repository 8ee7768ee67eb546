// The application frame. Its creation brings up the whole application: the
// splash, every component (created by class identifier), the profiles bound
// to their files, the frame as site of the listening components (the order of
// SetSite is the order of every broadcast), the skin, the windows, the home
// position and the login; then the splash goes and the main map and the
// controller are shown with their stored placements. Quit takes it all down
// again in a fixed order.
//
// Start-up stops with the failing result, after telling the user in the
// system message box, when a component it needs cannot be created; it stops
// without a message of its own when the skin does not load. Whatever was set
// up by then is taken down in shutdown order first, so no component is left
// holding the frame as its site.
//
// Quit may come from inside a component's own window procedure or method:
// the components are released only when the message being dispatched has
// been handled, so no component is freed while its code runs. A second Quit
// does nothing.
#pragma once

#include "command_hub.h"

#include <user/window_state.h>

#include <optional>

namespace tarkel_frame {

// The frame's disk-cache limit for the main map, in megabytes.
inline constexpr LONG kMapCacheSize = 6144;

// The home position when the home profile holds none (a value below 1):
// 139°42'53" east, 35°37'47" north, at real scale 25000.
inline constexpr LONG kDefaultHomeLongitude = 128761088;
inline constexpr LONG kDefaultHomeLatitude = 32836352;
inline constexpr LONG kDefaultHomeRealScale = 25000;

class TarkelFrameObject : public CommandHub {
 public:
  // The start-up; its failure is the creation's.
  HRESULT FinalConstruct();

  // IApplicationCommand
  HRESULT Quit() override;

 private:
  HRESULT StartUp();
  // Creates the components of the table from `first` up to `last`; the
  // failure of one that start-up needs, after its message.
  HRESULT CreateComponents(size_t first, size_t last);
  void BindProfiles();
  void HandFavoritesTheirFolder();
  void SetSites();
  HRESULT LoadSkin();
  void ReadPlacements();
  void CreateWindows();
  void MoveHome();
  void ApplyPlacements();
  void SavePlacements();
  void DestroyWindows();
  void ClearSites();
  // Moves every component reference out of the frame, in release order.
  std::vector<com::ComPtr<IUnknown>> TakeComponents();
  // Undoes what a start-up that failed had done, in shutdown order.
  void TearDown();

  HWND splash_ = 0;
  bool sites_set_ = false;
  bool windows_created_ = false;
  bool quitting_ = false;
  std::optional<WINDOWPLACEMENT> main_placement_, controler_placement_;
};

}  // namespace tarkel_frame
