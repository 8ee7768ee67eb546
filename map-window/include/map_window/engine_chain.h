// A map window's engine chain: its own map plot control, whose site is its own
// vector map object, whose site is the loader shared by every map window, and
// the loader's disk cache and internet request settings reached through it.
// Each window creates and wires its chain when its window is created and
// takes it down, in the order below, when its window is destroyed.
#pragma once

#include <interfaces/loader.h>
#include <interfaces/map_engine.h>

#include <com/ptr.h>

namespace map_window {

struct EngineChain {
  com::ComPtr<IMapPlotCtrl> plot;
  com::ComPtr<IVectorAccessCtrl> vector;
  com::ComPtr<ILoaderProxy> loader;
  com::ComPtr<ICacheAccessCtrl> cache;
  com::ComPtr<INetAccessCtrl> net;
};

// Where a window takes the internet request settings from. The main map uses
// the loader's internet request object, whose settings it sets; the sub map
// only forwards to the loader object itself, which answers the settings with
// E_NOTIMPL and leaves the shared connection to the main map.
enum class NetSettingsSource { kRequestObject, kLoaderObject };

// Creates the plot control, the vector map object and the loader, in this
// order, each with every activation context. The first failure is returned,
// nothing after it is created and what was created is let go: a window
// without its whole chain draws no map.
HRESULT CreateEngineObjects(EngineChain* chain);

// The loader becomes the vector object's site and the vector object the plot
// control's site.
void ConnectEngineSites(const EngineChain& chain);

// Takes the loader's disk cache (GetCacheSite) and its internet request
// settings from `source`. Results are not looked at: a part that cannot be
// had stays null, and the interface members forwarding to it answer E_FAIL.
void AttachLoaderParts(EngineChain* chain, NetSettingsSource source);

// Clears the sites of the plot control and then the vector object, and
// releases the plot control, vector object, loader, cache and internet
// request, in this order. Safe on a partly built or empty chain.
void TearDownEngine(EngineChain* chain);

}  // namespace map_window
