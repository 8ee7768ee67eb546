#include <map_window/engine_chain.h>

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <FenricMapCtrl/FenricMapCtrl.h>
#include <FenricVectorCtrl/FenricVectorCtrl.h>

#include <com/activation.h>
#include <com/site.h>

namespace map_window {
namespace {

void SetSiteOf(IUnknown* object, IUnknown* site) {
  if (com::ComPtr<IObjectWithSite> with_site = com::QueryTo<IObjectWithSite>(object)) with_site->SetSite(site);
}

}  // namespace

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
  if (source == NetSettingsSource::kRequestObject)
    chain->loader->GetINetSite(INetAccessCtrl::iid, chain->net.ReleaseAndGetVoidAddress());
  else
    chain->net = com::QueryTo<INetAccessCtrl>(chain->loader.Get());
}

void TearDownEngine(EngineChain* chain) {
  if (chain->plot) SetSiteOf(chain->plot.Get(), nullptr);
  if (chain->vector) SetSiteOf(chain->vector.Get(), nullptr);
  chain->plot = nullptr;
  chain->vector = nullptr;
  chain->loader = nullptr;
  chain->cache = nullptr;
  chain->net = nullptr;
}

}  // namespace map_window
