// What the cache space handling and the map data update check need of the
// main map: its window, the frame's command interface, the engine chain,
// the login state and a few of its own actions. Every getter may answer null while the engine is
// not (or no longer) there; the callers check.
#pragma once

#include <interfaces/command_hub.h>
#include <interfaces/loader.h>

#include <user/user.h>

namespace cache_space {

class CacheSpaceHost {
 public:
  // The main map window: owner of the boxes and the progress dialog, and
  // where the update check posts its answer.
  virtual HWND MapWindow() = 0;
  // The frame's command interface: the message box component and the skin
  // manager come from it.
  virtual IApplicationCommand* Command() = 0;
  // The component itself, held while a deletion runs on its stack.
  virtual IUnknown* Component() = 0;
  virtual ICacheAccessCtrl* Cache() = 0;
  virtual INetAccessCtrl* NetAccess() = 0;
  // Gives the shared loader the latest release date of the map data, and
  // takes the map online or offline; nothing without a loader.
  virtual void SetWholeUpdateDate(DATE date) = 0;
  virtual void SetNetworkConnect(VARIANT_BOOL connect) = 0;
  // Whether the user is logged in now (the login component's state).
  virtual bool LoggedIn() = 0;
  // The plot control's Reload: drops what it drew and asks for it again.
  virtual void ReloadMap() = 0;
  virtual void Redraw() = 0;
  // Fires OnBeforeOverflow to the map window's event sinks.
  virtual void FireBeforeOverflow() = 0;

 protected:
  ~CacheSpaceHost() = default;
};

}  // namespace cache_space
