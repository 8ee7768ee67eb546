/*
 * Keeps at most one event subscription in step with the current site, dropping the old connection
 * before it tries the new site.
 */
#include <frame_listener/application_listener.h>

namespace frame_listener {

HRESULT ApplicationSiteImpl::OnSiteChanged(IUnknown*, IUnknown* current) {
  if (connection_point_) {
    connection_point_->Unadvise(cookie_);
    connection_point_.Reset();
    cookie_ = 0;
  }
  if (!current) return S_OK;
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(current);
  if (!container) return E_FAIL;
  com::ComPtr<IConnectionPoint> point;
  HRESULT hr = container->FindConnectionPoint(IApplicationListener::iid, point.GetAddressOf());
  if (FAILED(hr)) return hr;
  DWORD cookie = 0;
  hr = point->Advise(static_cast<IObjectWithSite*>(this), &cookie);
  if (FAILED(hr)) return hr;
  // Stored only after Advise succeeds, so a non-null connection_point_ always comes with the
  // cookie Unadvise needs.
  connection_point_ = std::move(point);
  cookie_ = cookie;
  return S_OK;
}

}  // namespace frame_listener
