// The map plot control: turns a centre position, a real scale and a
// rectangle of a window into a painted map. Its site is a map provider; its
// plot engine fetches the units it does not hold yet and has the window
// repainted as they arrive. The owning window calls MapDraw from its paint
// handler; changing a property redraws nothing by itself.
//
// All methods and events run on the thread that created the control.
#pragma once

#include "plot_engine.h"

#include <FenricMapCtrl/FenricMapCtrl.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/site.h>

namespace fenric_map {

class MapPlotCtrl : public com::Object<IMapPlotCtrl, com::ObjectWithSiteImpl, com::ConnectionPointContainerImpl>,
                    private ScreenEvents {
 public:
  MapPlotCtrl();

  HRESULT get_BackColor(OLE_COLOR* pVal) override;
  HRESULT put_BackColor(OLE_COLOR newVal) override;
  HRESULT get_ForeColor(OLE_COLOR* pVal) override;
  HRESULT put_ForeColor(OLE_COLOR newVal) override;
  HRESULT get_Longitude(LONG* pVal) override;
  HRESULT put_Longitude(LONG newVal) override;
  HRESULT get_Latitude(LONG* pVal) override;
  HRESULT put_Latitude(LONG newVal) override;
  HRESULT get_RealScale(LONG* pVal) override;
  HRESULT put_RealScale(LONG newVal) override;
  HRESULT get_CenterMark(VARIANT_BOOL* pVal) override;
  HRESULT put_CenterMark(VARIANT_BOOL newVal) override;
  HRESULT get_MapCacheSize(LONG* pVal) override;
  HRESULT put_MapCacheSize(LONG newVal) override;
  HRESULT MapDraw(LONG hWnd, LONG hdc, RECTL* prcBounds) override;
  HRESULT GetMapPoint(RECT* pRect, LONG pixelX, LONG pixelY, LONG lRealScale, LONG* plLongitude,
                      LONG* plLatitude) override;
  HRESULT GetViewPoint(RECT* pRect, LONG lLongitude, LONG lLatitude, LONG lRealScale, LONG* pPixelX,
                       LONG* pPixelY) override;
  HRESULT HasScale(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT_BOOL* pbFound) override;
  HRESULT FindScaleMask(LONG lLongitude, LONG lLatitude, ULONG* pdwScaleMask) override;
  HRESULT Reload() override;

  PlotEngine& engine() { return engine_; }

 protected:
  ~MapPlotCtrl() override;
  // A new site stops a running engine and starts it again with the new
  // provider; no site stops it.
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  void FireStartScreen() override;
  void FireEndScreen() override;
  void DrawCentreMark(HDC dc, const RECT& bounds);

  OLE_COLOR fore_color_;
  LONG longitude_ = 0;
  LONG latitude_ = 0;
  LONG real_scale_ = 0;
  VARIANT_BOOL center_mark_ = VARIANT_FALSE;
  LONG map_cache_size_ = 0;
  PlotEngine engine_{this};
  com::ConnectionPoint<IMapPlotCtrlEvents> events_{GetUnknown()};
};

}  // namespace fenric_map
