// A client's hold on the shared loader as a map window sets it up: the
// loader's request and settings interfaces, the internet request object
// pointed at the map server's port, and the cache object on a folder.
#pragma once

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/ptr.h>

#include <cstdint>
#include <string>

namespace loader_testing {

// A unit of the map server stand-in: the server is on loopback, and its port
// is the internet request object's setting, not part of the URL.
inline constexpr char kServerUrl[] = "http://127.0.0.1/";
inline std::string ServerUrl(const std::string& name) { return kServerUrl + name; }

struct LoaderSession {
  com::ComPtr<INetAccessCtrl> requests;  // the loader itself
  com::ComPtr<ILoaderProxy> loader;
  com::ComPtr<INetAccessCtrl> inet;     // through GetINetSite
  com::ComPtr<ICacheAccessCtrl> cache;  // through GetCacheSite

  // Takes `requests` (a loader however created) and sets the server port and
  // the cache folder through its sites.
  HRESULT Configure(com::ComPtr<INetAccessCtrl> loader_object, uint16_t port, const std::string& cache_folder) {
    requests = std::move(loader_object);
    HRESULT hr = requests.As(&loader);
    if (SUCCEEDED(hr))
      hr = loader->GetINetSite(INetAccessCtrl::iid, reinterpret_cast<void**>(inet.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
      hr = loader->GetCacheSite(ICacheAccessCtrl::iid, reinterpret_cast<void**>(cache.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr)) hr = inet->put_ServerPort(static_cast<SHORT>(port));
    if (SUCCEEDED(hr)) hr = cache->put_CacheFolder(automation::Bstr::FromUtf8(cache_folder).Get());
    return hr;
  }

  // The loader program's object, started on demand, configured as above.
  HRESULT Open(uint16_t port, const std::string& cache_folder) {
    com::ComPtr<INetAccessCtrl> created;
    HRESULT hr = com::CreateInstance(CLSID_LoaderProxy, &created, CLSCTX_LOCAL_SERVER);
    return SUCCEEDED(hr) ? Configure(std::move(created), port, cache_folder) : hr;
  }
};

}  // namespace loader_testing
