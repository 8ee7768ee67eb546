// The main map as the overlay graphics control expects to see a map control.
//
// The overlay control converts between pixels and positions through
// IWebMapControl and paints its objects when it hears _IWebMapControlEvents.
// The adapter answers the conversions from the main map's plot control (its
// site) within the view rectangle the window last gave it, and relays the plot
// control's paint events to every advised sink through IDispatch::Invoke, in
// advise order, with each argument as a VT_I4:
//
//   OnStartPaint (west, north, east, south, scale)        -> dispatch id 1
//   OnEndPaint ()                                         -> 2
//   OnPainting (hdc, west, north, east, south, scale)     -> 3
//
// OnStartScreen and OnEndScreen are not relayed. Clicks on the map come from
// the window's input: a left click as ClickedPosition (8), a right click as
// ContextMenu (9), with the client pixel and the position under it, so that
// the overlay control's objects answer clicks. Of IWebMapControl only
// Repaint, GetMapPoint, GetViewPoint and the no-op slot after them act; the
// current scale and every other slot answer E_NOTIMPL. The interface is in no
// type library, so the adapter's own late-bound calls fail; the overlay
// control calls its slots directly.
#pragma once

#include <interfaces/map_engine.h>
#include <interfaces/web_map.h>
#include <web_adapter/web_map_reserved_slots.h>

#include <automation/event_point.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/site.h>

namespace web_adapter {

class WebMapAdapter : public com::Object<WebMapReservedSlots, IMapViewRect, com::ObjectWithSiteImpl, IMapPlotCtrlEvents,
                                         com::ConnectionPointContainerImpl> {
 public:
  WebMapAdapter();

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // IWebMapControl
  HRESULT get_RealScale(LONG*) override { return E_NOTIMPL; }
  HRESULT Repaint() override { return S_OK; }
  // Out VARIANTs become VT_I4 (cleared first) and the answer is S_OK even when
  // the plot control cannot convert: the values are then 0. A scale of 0
  // stands for the plot control's current scale.
  HRESULT GetMapPoint(LONG x, LONG y, LONG lRealScale, VARIANT* plLongitude, VARIANT* plLatitude) override;
  HRESULT GetViewPoint(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT* pX, VARIANT* pY) override;
  HRESULT Reserved77() override { return S_OK; }

  // IMapViewRect
  HRESULT SetViewRect(RECT* pRect) override;

  // IMapPlotCtrlEvents
  HRESULT OnStartPaint(LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) override;
  HRESULT OnEndPaint() override;
  HRESULT OnPainting(LONG hdc, LONG lWest, LONG lNorth, LONG lEast, LONG lSouth, LONG lRealScale) override;
  HRESULT OnStartScreen() override { return S_OK; }
  HRESULT OnEndScreen() override { return S_OK; }

  // Tells the sinks of a click at client pixel `pixel`, over the map
  // position (`longitude`, `latitude`).
  void RelayClick(bool right_button, POINT pixel, LONG longitude, LONG latitude);

 protected:
  ~WebMapAdapter() override;
  // A new site is queried for IMapPlotCtrl and the adapter advised on it (a
  // failure is returned); the previous plot control is unadvised and released.
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  void LeavePlotControl();
  LONG ScaleOrCurrent(LONG scale) const;

  automation::DispatchConnectionPoint events_{GetUnknown(), _IWebMapControlEvents::iid};
  com::ComPtr<IMapPlotCtrl> plot_;
  com::ComPtr<IConnectionPoint> plot_events_;
  DWORD plot_cookie_ = 0;
  RECT view_{};
};

}  // namespace web_adapter
