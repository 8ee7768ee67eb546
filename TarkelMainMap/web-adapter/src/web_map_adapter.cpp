/*
 * Stands between an overlay control and a plot control: conversions go one way, paint events the
 * other. Setting a site fetches the plot control and advises the adapter on it; from then on its
 * paint events reach the sinks through events_. Conversions pair the plot control with the
 * rectangle stored by SetViewRect, which is all zeros until the first call. Leaving the site ends
 * the event connection and drops the plot control, after which conversions yield 0.
 */
#include <web_adapter/web_map_adapter.h>

#include <automation/variant.h>

namespace web_adapter {
namespace {

// VariantClear looks at the old type to free what the VARIANT holds, so callers must pass
// initialised VARIANTs.
void SetLong(VARIANT* out, LONG value) {
  VariantClear(out);
  out->vt = VT_I4;
  out->lVal = value;
}

}  // namespace

WebMapAdapter::WebMapAdapter() { AddConnectionPoint(&events_); }

// Leaving the plot control first ends its events before the sinks are let go.
WebMapAdapter::~WebMapAdapter() {
  LeavePlotControl();
  events_.UnadviseAll();
}

HRESULT WebMapAdapter::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT WebMapAdapter::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT WebMapAdapter::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return TYPE_E_ELEMENTNOTFOUND; }

HRESULT WebMapAdapter::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return TYPE_E_ELEMENTNOTFOUND;
}

LONG WebMapAdapter::ScaleOrCurrent(LONG scale) const {
  // The overlay control cannot read the scale from the adapter and then hands
  // over 0, which the plot control's conversions would divide by.
  if (scale == 0 && plot_) plot_->get_RealScale(&scale);
  return scale;
}

HRESULT WebMapAdapter::GetMapPoint(LONG x, LONG y, LONG lRealScale, VARIANT* plLongitude, VARIANT* plLatitude) {
  if (!plLongitude || !plLatitude) return E_POINTER;
  LONG longitude = 0;
  LONG latitude = 0;
  // The plot control takes a writable RECT pointer. It gets a copy, so view_ stays as the window
  // set it.
  RECT view = view_;
  if (plot_) plot_->GetMapPoint(&view, x, y, ScaleOrCurrent(lRealScale), &longitude, &latitude);
  SetLong(plLongitude, longitude);
  SetLong(plLatitude, latitude);
  return S_OK;
}

HRESULT WebMapAdapter::GetViewPoint(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT* pX, VARIANT* pY) {
  if (!pX || !pY) return E_POINTER;
  LONG x = 0;
  LONG y = 0;
  RECT view = view_;
  if (plot_) plot_->GetViewPoint(&view, lLongitude, lLatitude, ScaleOrCurrent(lRealScale), &x, &y);
  SetLong(pX, x);
  SetLong(pY, y);
  return S_OK;
}

HRESULT WebMapAdapter::SetViewRect(RECT* pRect) {
  if (!pRect) return E_POINTER;
  view_ = *pRect;
  return S_OK;
}

HRESULT WebMapAdapter::OnStartPaint(LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) {
  // The plot control hears S_OK whatever happens at the sinks; the two other paint events are
  // relayed in the same way.
  events_.Fire([&](IDispatch* sink) {
    _IWebMapControlEventsInvoker::OnStartPaint(sink, lWest, lNorth, lEast, lSouth, lRealScale);
  });
  return S_OK;
}

HRESULT WebMapAdapter::OnEndPaint() {
  events_.Fire([](IDispatch* sink) { _IWebMapControlEventsInvoker::OnEndPaint(sink); });
  return S_OK;
}

HRESULT WebMapAdapter::OnPainting(LONG hdc, LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) {
  events_.Fire([&](IDispatch* sink) {
    _IWebMapControlEventsInvoker::OnPainting(sink, hdc, lWest, lNorth, lEast, lSouth, lRealScale);
  });
  return S_OK;
}

void WebMapAdapter::RelayClick(bool right_button, POINT pixel, LONG longitude, LONG latitude) {
  events_.Fire([&](IDispatch* sink) {
    if (right_button)
      _IWebMapControlEventsInvoker::ContextMenu(sink, pixel.x, pixel.y, longitude, latitude);
    else
      _IWebMapControlEventsInvoker::ClickedPosition(sink, pixel.x, pixel.y, longitude, latitude);
  });
}

// Also works when nothing is connected, as on the first site. Unadvise needs both the connection
// point and the cookie, so it comes before they are reset.
void WebMapAdapter::LeavePlotControl() {
  if (plot_events_) plot_events_->Unadvise(plot_cookie_);
  plot_events_.Reset();
  plot_cookie_ = 0;
  plot_.Reset();
}

HRESULT WebMapAdapter::OnSiteChanged(IUnknown*, IUnknown* current) {
  LeavePlotControl();
  if (!current) return S_OK;
  // Set before the event connection is made: if a later step fails, conversions still work without
  // paint events until the next site change.
  plot_ = com::QueryTo<IMapPlotCtrl>(current);
  if (!plot_) return E_NOINTERFACE;
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(current);
  if (!container) return CONNECT_E_NOCONNECTION;
  com::ComPtr<IConnectionPoint> point;
  HRESULT hr = container->FindConnectionPoint(IMapPlotCtrlEvents::iid, point.GetAddressOf());
  if (FAILED(hr)) return hr;
  DWORD cookie = 0;
  hr = point->Advise(static_cast<IMapPlotCtrlEvents*>(this), &cookie);
  if (FAILED(hr)) return hr;
  // Stored only once Advise has succeeded, so LeavePlotControl does not unadvise with a cookie
  // that was never given out.
  plot_events_ = std::move(point);
  plot_cookie_ = cookie;
  return S_OK;
}

}  // namespace web_adapter
