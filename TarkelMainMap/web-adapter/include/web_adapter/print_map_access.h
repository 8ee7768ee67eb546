// The map that printing draws: a vector map object of its own on the main
// map's loader (so it shares the disk cache and the network state), set up
// for paper: the display server the main map draws from, map style 1, the
// bright palette, administrative borders in red when the user shows them on
// screen, and the classes 39 to 44 in black. The print component reaches it
// through IVectorAreaDraw only, whose two calls go to the inner map unchanged.
//
// The display server is the main map's own rather than always the built-in
// one: the loader's server port and the disk cache follow the main map's
// server, so a map pointed elsewhere (the per-user map settings) would print
// nothing from the built-in address.
#pragma once

#include <interfaces/command_hub.h>
#include <interfaces/map_engine.h>

#include <com/object.h>
#include <com/ptr.h>

#include <string>

namespace web_adapter {

// What a print map takes from the main map window that owns it.
class PrintMapOwner {
 public:
  // The frame's command interface (user profile and folders); may be null.
  virtual IApplicationCommand* Command() = 0;
  // The window's loader object, which becomes the inner map's site.
  virtual IUnknown* Loader() = 0;
  // The display URL the window's own map draws from.
  virtual std::u16string MapUrl() = 0;

 protected:
  ~PrintMapOwner() = default;
};

class PrintMapAccess : public com::Object<IVectorAreaDraw> {
 public:
  // A new object over a new vector map object (created by class identifier);
  // a failed creation is returned and nothing is handed out.
  static HRESULT Create(com::ComPtr<PrintMapAccess>* out);

  // Sets the inner map up for `owner`; a palette that does not import ends
  // it with that failure.
  HRESULT Init(PrintMapOwner& owner);

  HRESULT PrefetchArea(LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView, LONG lReserved,
                       IVectorAreaDrawCallback* pCallback, LONG* plResult) override;
  HRESULT DrawArea(LONG hDC, LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT* prcView) override;

  explicit PrintMapAccess(com::ComPtr<IVectorAreaDraw> inner) : inner_(std::move(inner)) {}

 protected:
  ~PrintMapAccess() override;

 private:
  com::ComPtr<IVectorAreaDraw> inner_;
};

// What the main map hands the print component for each print job: a new,
// initialised print map with one reference for the caller.
HRESULT CreatePrintMap(PrintMapOwner& owner, IUnknown** out);

}  // namespace web_adapter
