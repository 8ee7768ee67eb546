// IObjectWithSite: how a component learns its surroundings. The helper keeps
// the site and tells the component when it changes; a component releases
// everything it took from the site when the site is cleared.
#pragma once

#include <com/ptr.h>
#include <com/unknown.h>

struct IObjectWithSite : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xFC4801A3, 0x2BA9, 0x11CF, 0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52);
  using base_type = IUnknown;
  virtual HRESULT SetSite(IUnknown* pUnkSite) = 0;
  virtual HRESULT GetSite(REFIID riid, void** ppvSite) = 0;
};

namespace com {

class ObjectWithSiteImpl : public IObjectWithSite {
 public:
  using interface_type = IObjectWithSite;

  HRESULT SetSite(IUnknown* pUnkSite) override {
    ComPtr<IUnknown> previous = std::move(site_);
    site_ = pUnkSite;
    return OnSiteChanged(previous.Get(), pUnkSite);
  }
  HRESULT GetSite(REFIID riid, void** ppvSite) override {
    if (!ppvSite) return E_POINTER;
    *ppvSite = nullptr;
    if (!site_) return E_FAIL;
    return site_->QueryInterface(riid, ppvSite);
  }

 protected:
  // Called after the site changed; `current` is null when it was cleared.
  virtual HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) { return S_OK; }
  IUnknown* site() const { return site_.Get(); }
  template <class Q>
  ComPtr<Q> SiteAs() const {
    return QueryTo<Q>(site_.Get());
  }

 private:
  ComPtr<IUnknown> site_;
};

}  // namespace com
