#include <skin_window/skin_advise.h>

#include <com/connection_point.h>

namespace skin_window {
namespace {

com::ComPtr<IConnectionPoint> EventsOf(IUnknown* skin) {
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(skin);
  com::ComPtr<IConnectionPoint> point;
  if (container) container->FindConnectionPoint(ITarkelSkinEvents::iid, point.GetAddressOf());
  return point;
}

}  // namespace

HRESULT ChangeSkin(IUnknown* new_skin, ITarkelSkinEvents* sink, com::ComPtr<ITarkelSkin>* skin, DWORD* cookie) {
  if (*skin) {
    // The unadvise may release the sink's last reference elsewhere; the old
    // skin is let go only after it.
    com::ComPtr<ITarkelSkin> old = std::move(*skin);
    if (com::ComPtr<IConnectionPoint> point = EventsOf(old.Get())) point->Unadvise(*cookie);
    *cookie = 0;
  }
  if (!new_skin) return S_OK;
  com::ComPtr<ITarkelSkin> manager = com::QueryTo<ITarkelSkin>(new_skin);
  com::ComPtr<IConnectionPoint> point = EventsOf(new_skin);
  if (!manager || !point) return E_FAIL;
  *skin = manager;
  const HRESULT hr = point->Advise(sink, cookie);
  if (FAILED(hr)) *skin = nullptr;
  return hr;
}

}  // namespace skin_window
