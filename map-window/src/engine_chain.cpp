/*
 * Builds, links, renews and takes down the chain of plot control, vector control and loader. Each
 * control reaches the next through its site: the plot control is sited on the vector control, and
 * that on the loader. When the loader's process is lost, RenewLoader swaps in a new loader under
 * the existing controls and replays the kept settings.
 */
#include <map_window/engine_chain.h>

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <FenricMapCtrl/FenricMapCtrl.h>
#include <FenricVectorCtrl/FenricVectorCtrl.h>

#include <com/activation.h>
#include <com/site.h>
#include <user/paint.h>

namespace map_window {
namespace {

void SetSiteOf(IUnknown* object, IUnknown* site) {
  if (com::ComPtr<IObjectWithSite> with_site = com::QueryTo<IObjectWithSite>(object)) with_site->SetSite(site);
}

}  // namespace

// Stops at the first failure and empties the whole chain, so a caller never sees it partly
// created.
HRESULT CreateEngineObjects(EngineChain* chain) {
  HRESULT hr = com::CreateInstance(CLSID_MapPlotCtrl, &chain->plot, CLSCTX_ALL);
  if (SUCCEEDED(hr)) hr = com::CreateInstance(CLSID_VectorAccessCtrl, &chain->vector, CLSCTX_ALL);
  if (SUCCEEDED(hr)) hr = com::CreateInstance(CLSID_LoaderProxy, &chain->loader, CLSCTX_ALL);
  if (FAILED(hr)) *chain = EngineChain{};  // no site was set yet
  return hr;
}

void ConnectEngineSites(const EngineChain& chain) {
  if (chain.vector) SetSiteOf(chain.vector.Get(), chain.loader.Get());
  if (chain.plot) SetSiteOf(chain.plot.Get(), chain.vector.Get());
}

void AttachLoaderParts(EngineChain* chain, NetSettingsSource source) {
  if (!chain->loader) return;
  chain->loader->GetCacheSite(ICacheAccessCtrl::iid, chain->cache.ReleaseAndGetVoidAddress());
  // The net settings come either from an object the loader hands out or from an interface of the
  // loader itself.
  if (source == NetSettingsSource::kRequestObject)
    chain->loader->GetINetSite(INetAccessCtrl::iid, chain->net.ReleaseAndGetVoidAddress());
  else
    chain->net = com::QueryTo<INetAccessCtrl>(chain->loader.Get());
}

void WatchLoader(EngineChain* chain, HWND window, std::function<void()> on_lost) {
  chain->watch = std::make_unique<LoaderWatch>(window, std::move(on_lost));
  chain->watch->Watch(chain->loader.Get());
}

HRESULT RenewLoader(EngineChain* chain, NetSettingsSource source) {
  com::ComPtr<ILoaderProxy> loader;
  const HRESULT hr = com::CreateInstance(CLSID_LoaderProxy, &loader, CLSCTX_ALL);
  // The old loader and its parts stay in the chain until a new loader exists; the watch's timer
  // brings the next attempt.
  if (FAILED(hr)) {
    if (chain->watch) chain->watch->RetryLater();
    return hr;
  }
  chain->loader = loader;
  chain->cache = nullptr;
  chain->net = nullptr;
  // Watched before it is set up, so that a loss in the middle is heard too.
  if (chain->watch) chain->watch->Watch(loader.Get());
  AttachLoaderParts(chain, source);
  // Settings are replayed once the new cache and net parts are in place, and before the vector
  // control is sited on the new loader. The plot control keeps its site, since the vector control
  // is still the same object.
  for (const KeptSetting& setting : chain->kept) setting.apply(*chain);
  if (chain->vector) SetSiteOf(chain->vector.Get(), loader.Get());
  if (chain->plot) chain->plot->Reload();
  if (chain->watch) InvalidateRect(chain->watch->window(), nullptr, FALSE);
  return S_OK;
}

namespace internal {

// One entry per key: a later put replaces the earlier one in its original place, so the list does
// not grow with repeated puts.
void KeepSetting(EngineChain* chain, KeptSetting setting) {
  for (KeptSetting& kept : chain->kept) {
    if (kept.key == setting.key) {
      kept.apply = std::move(setting.apply);
      return;
    }
  }
  chain->kept.push_back(std::move(setting));
}

}  // namespace internal

void TearDownEngine(EngineChain* chain) {
  // The watch goes first, so that no loss can start a renewal on a half-dismantled chain. The
  // sites are cleared while the controls are still held.
  chain->watch.reset();
  if (chain->plot) SetSiteOf(chain->plot.Get(), nullptr);
  if (chain->vector) SetSiteOf(chain->vector.Get(), nullptr);
  chain->plot = nullptr;
  chain->vector = nullptr;
  chain->loader = nullptr;
  chain->cache = nullptr;
  chain->net = nullptr;
  chain->kept.clear();
}

}  // namespace map_window
