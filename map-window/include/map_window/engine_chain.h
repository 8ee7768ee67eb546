// A map window's engine chain: its own map plot control, whose site is its own
// vector map object, whose site is the loader shared by every map window, and
// the loader's disk cache and internet request settings reached through it.
// Each window creates and wires its chain when its window is created and
// takes it down, in the order below, when its window is destroyed.
//
// The loader lives in the loader program. When that process goes, the chain
// hears of it and, on the window's thread, takes a new loader (which starts
// the program again), gives it again every setting the chain gave the old
// one, and makes it the vector object's site, so the map fills in again.
#pragma once

#include <map_window/loader_watch.h>

#include <interfaces/loader.h>
#include <interfaces/map_engine.h>

#include <automation/bstr.h>
#include <com/ptr.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace map_window {

struct EngineChain;

// One setting given to a part of the loader, as it can be given again.
struct KeptSetting {
  const void* key;  // which setting
  std::function<HRESULT(const EngineChain&)> apply;
};

struct EngineChain {
  com::ComPtr<IMapPlotCtrl> plot;
  com::ComPtr<IVectorAccessCtrl> vector;
  com::ComPtr<ILoaderProxy> loader;
  com::ComPtr<ICacheAccessCtrl> cache;
  com::ComPtr<INetAccessCtrl> net;
  // Every setting given to the loader, its cache or its internet request
  // settings through the chain, with its last value, in the order first given.
  std::vector<KeptSetting> kept;
  std::unique_ptr<LoaderWatch> watch;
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

// Watches the loader's process for `window`: once it has gone, `on_lost`
// runs on the window's thread (and again after LoaderWatch::RetryLater).
void WatchLoader(EngineChain* chain, HWND window, std::function<void()> on_lost);

// For `on_lost`: takes a new loader and its parts from `source`, watches it,
// gives it the kept settings, makes it the vector object's site and has the
// plot control ask again for every unit, once the window repaints (its
// whole client area is invalidated). A failed creation is returned, with a
// retry asked for; the chain keeps its old parts until then.
HRESULT RenewLoader(EngineChain* chain, NetSettingsSource source);

// Ends the watch, clears the sites of the plot control and then the vector
// object, and releases the plot control, vector object, loader, cache and
// internet request, in this order, with the kept settings. Safe on a partly
// built or empty chain.
void TearDownEngine(EngineChain* chain);

namespace internal {

template <class Setter>
struct SetterTraits;
template <class Part, class Value>
struct SetterTraits<HRESULT (Part::*)(Value)> {
  using part = Part;
  using value = Value;
};

inline ILoaderProxy* PartOf(const EngineChain& chain, ILoaderProxy*) { return chain.loader.Get(); }
inline ICacheAccessCtrl* PartOf(const EngineChain& chain, ICacheAccessCtrl*) { return chain.cache.Get(); }
inline INetAccessCtrl* PartOf(const EngineChain& chain, INetAccessCtrl*) { return chain.net.Get(); }

// A value as it is kept: a text by value, null staying null.
template <class T>
T Keep(T value) {
  return value;
}
inline std::optional<std::u16string> Keep(BSTR text) {
  if (!text) return std::nullopt;
  return std::u16string(automation::BstrView(text));
}
template <class Part, class T>
HRESULT Give(Part* part, HRESULT (Part::*setter)(T), const T& value) {
  return (part->*setter)(value);
}
template <class Part>
HRESULT Give(Part* part, HRESULT (Part::*setter)(BSTR), const std::optional<std::u16string>& text) {
  return (part->*setter)(text ? automation::Bstr(*text).Get() : nullptr);
}

template <auto setter>
inline constexpr char kSettingKey = 0;

void KeepSetting(EngineChain* chain, KeptSetting setting);

}  // namespace internal

// Gives `value` to the part of the loader `setter` belongs to and keeps it
// for a loader that replaces this one; the part's answer, E_FAIL (and
// nothing kept) without that part.
template <auto setter>
HRESULT PutLoaderSetting(EngineChain* chain, typename internal::SetterTraits<decltype(setter)>::value value) {
  using Part = typename internal::SetterTraits<decltype(setter)>::part;
  auto apply = [kept = internal::Keep(value)](const EngineChain& c) -> HRESULT {
    Part* part = internal::PartOf(c, static_cast<Part*>(nullptr));
    return part ? internal::Give(part, setter, kept) : E_FAIL;
  };
  if (!internal::PartOf(*chain, static_cast<Part*>(nullptr))) return E_FAIL;
  const HRESULT hr = apply(*chain);
  internal::KeepSetting(chain, {&internal::kSettingKey<setter>, std::move(apply)});
  return hr;
}

}  // namespace map_window
