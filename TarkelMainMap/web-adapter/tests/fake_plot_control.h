// A plot control that converts by a rule the tests can check, records the
// conversions asked of it, and fires its paint events on demand.
#pragma once

#include <interfaces/map_engine.h>

#include <com/connection_point.h>
#include <com/object.h>

#include <vector>

namespace web_adapter_test {

struct Conversion {
  RECT view;
  LONG a, b, scale;
};

class FakePlotControl : public com::Object<IMapPlotCtrl, com::ConnectionPointContainerImpl> {
 public:
  FakePlotControl() { AddConnectionPoint(&events); }

  com::ConnectionPoint<IMapPlotCtrlEvents> events{GetUnknown()};
  std::vector<Conversion> conversions;
  LONG real_scale = 25000;
  HRESULT convert_result = S_OK;  // anything else leaves the outs alone

  HRESULT GetMapPoint(RECT* view, LONG x, LONG y, LONG scale, LONG* lon, LONG* lat) override {
    return Convert(view, x, y, scale, lon, lat);
  }
  HRESULT GetViewPoint(RECT* view, LONG lon, LONG lat, LONG scale, LONG* x, LONG* y) override {
    return Convert(view, lon, lat, scale, x, y);
  }
  HRESULT get_RealScale(LONG* value) override {
    *value = real_scale;
    return S_OK;
  }

  HRESULT get_BackColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_BackColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_ForeColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_ForeColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_Longitude(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Longitude(LONG) override { return E_NOTIMPL; }
  HRESULT get_Latitude(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Latitude(LONG) override { return E_NOTIMPL; }
  HRESULT put_RealScale(LONG) override { return E_NOTIMPL; }
  HRESULT get_CenterMark(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_CenterMark(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_MapCacheSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MapCacheSize(LONG) override { return E_NOTIMPL; }
  HRESULT MapDraw(LONG, LONG, RECTL*) override { return E_NOTIMPL; }
  HRESULT HasScale(LONG, LONG, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT FindScaleMask(LONG, LONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Reload() override { return E_NOTIMPL; }

 private:
  // Out values: the inputs shifted by the view's corner and scaled by 1/1000
  // of the scale, so a test sees that all four reached the control.
  HRESULT Convert(RECT* view, LONG a, LONG b, LONG scale, LONG* out_a, LONG* out_b) {
    conversions.push_back({*view, a, b, scale});
    if (convert_result != S_OK) return convert_result;
    *out_a = (a + view->left) * (scale / 1000);
    *out_b = (b + view->top) * (scale / 1000);
    return S_OK;
  }
};

}  // namespace web_adapter_test
