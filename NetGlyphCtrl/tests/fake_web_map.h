// A map control for the overlay control's tests: IWebMapControl with a plain
// linear mapping (a pixel is `units_per_pixel` position units, north up, the
// view's north-west corner at pixel (0, 0)), a connection point for
// _IWebMapControlEvents, and calls that fire the map's paint and click
// events as the main map's adapter relays them. It counts repaint requests
// and notes every scale a conversion was asked at.
#pragma once

#include <automation/event_point.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <interfaces/web_map.h>

#include <vector>

namespace net_glyph_test {

// The geometry is fixed at construction and serves both directions: events carry positions worked
// out from pixels, and the conversion methods answer from the same three numbers. What a test sees
// in an event thus agrees with what the control gets when it asks.
class FakeWebMap : public com::Object<automation::DualImpl<IWebMapControl>, com::ConnectionPointContainerImpl> {
 public:
  FakeWebMap(LONG west, LONG north, LONG units_per_pixel) : west_(west), north_(north), units_(units_per_pixel) {
    // Makes the point known to the container base, so a control looking for the map's events can
    // find it and connect.
    AddConnectionPoint(&events_);
  }

  // The view box of a `width` x `height` pixel view.
  LONG east(LONG width) const { return west_ + width * units_; }
  // Latitude falls as y grows, hence the minus. With north 10000 and 10 units to a pixel, a view
  // 10 pixels high ends at 10000 - 100 = 9900.
  LONG south(LONG height) const { return north_ - height * units_; }

  // Fires the three events of one paint in their fixed order: start, painting, end. Each is a
  // round of its own, so with several sinks all are told of the start before the first one is
  // asked to paint. The scale is only passed on; it doesn't change the view box, which follows
  // from the units alone.
  void Paint(HDC dc, LONG width, LONG height, LONG scale) {
    events_.Fire([&](IDispatch* sink) {
      _IWebMapControlEventsInvoker::OnStartPaint(sink, west_, north_, east(width), south(height), scale);
    });
    events_.Fire([&](IDispatch* sink) {
      // The device context travels as a LONG, since the event's arguments are automation types. It
      // belongs to the caller and has to stay valid until this call returns.
      _IWebMapControlEventsInvoker::OnPainting(sink, static_cast<LONG>(dc), west_, north_, east(width), south(height),
                                               scale);
    });
    events_.Fire([](IDispatch* sink) { _IWebMapControlEventsInvoker::OnEndPaint(sink); });
  }
  // A left (or right) click at a pixel, with its position.
  void Click(LONG x, LONG y, bool right = false) {
    // Raises a single event, chosen by the button, with the pixel and its position. On a map with
    // west 0, north 10000 and 10 units to a pixel, a click at (3, 4) carries the position (30,
    // 9960).
    events_.Fire([&](IDispatch* sink) {
      if (right)
        _IWebMapControlEventsInvoker::ContextMenu(sink, x, y, west_ + x * units_, north_ - y * units_);
      else
        _IWebMapControlEventsInvoker::ClickedPosition(sink, x, y, west_ + x * units_, north_ - y * units_);
    });
  }
  // Lets a test see whether a control has connected, has connected twice or has let go.
  size_t SinkCount() const { return events_.SinkCount(); }

  // Counts requests only: Repaint doesn't paint, so a test calls Paint itself when the repaint is
  // to happen.
  int repaints = 0;
  LONG real_scale = 0;  // what get_RealScale answers; 0 answers E_NOTIMPL
  // Both conversion directions add to this list in the order of the calls, and repeated scales are
  // kept.
  std::vector<LONG> conversion_scales;

  HRESULT get_RealScale(LONG* pVal) override {
    // With 0 the out value isn't touched, so the caller has to go by the result. This lets a test
    // play a map that can't tell its scale.
    if (real_scale == 0) return E_NOTIMPL;
    *pVal = real_scale;
    return S_OK;
  }
  HRESULT Repaint() override {
    ++repaints;
    return S_OK;
  }
  // Pixel to position. The scale is noted but has no part in the result, so a wrong scale shows
  // only in conversion_scales and not as a shifted point.
  HRESULT GetMapPoint(LONG x, LONG y, LONG scale, VARIANT* lon, VARIANT* lat) override {
    conversion_scales.push_back(scale);
    // The type is written straight over whatever the VARIANTs held, without clearing them, so
    // callers should pass empty ones.
    lon->vt = lat->vt = VT_I4;
    lon->lVal = west_ + x * units_;
    lat->lVal = north_ - y * units_;
    return S_OK;
  }
  HRESULT GetViewPoint(LONG lon, LONG lat, LONG scale, VARIANT* x, VARIANT* y) override {
    conversion_scales.push_back(scale);
    x->vt = y->vt = VT_I4;
    // Rounded down so that a position inside a pixel gives that pixel on both sides of the view's
    // edge. With west 0 and 10 units, longitude 19 gives x = 1 and longitude -1 gives x = -1. A
    // corner that came from GetMapPoint converts back to the same pixel.
    x->lVal = FloorDiv(lon - west_, units_);
    y->lVal = FloorDiv(north_ - lat, units_);
    return S_OK;
  }
  // The Reserved methods are here because the class can't be created while an interface method is
  // left undefined. Their place in the vtable comes from the interface's declaration, so their
  // order here has no effect, but the parameters must match. A test that reaches one gets
  // E_NOTIMPL.
  HRESULT Reserved07(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved08(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved09(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved10(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved11(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved12(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved13(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved14(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved15(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved16(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved17(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved18(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved20(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved21(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved22(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved23(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved24(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved25(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved26(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved27(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved28(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved29(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved30(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved31(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved32(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved33(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved34(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved35(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved36(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved37(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved38(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved39(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved40(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved41(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved42(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved43(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved44(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved45(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved46(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved47(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved48(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved49(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved50(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved51(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved52(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved53(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved54(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved55(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved56(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved57(LONG, LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved58() override { return E_NOTIMPL; }
  HRESULT Reserved59() override { return E_NOTIMPL; }
  HRESULT Reserved60() override { return E_NOTIMPL; }
  HRESULT Reserved61(LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved62(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved63(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved64(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved65(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved66(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved67(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved68(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved69(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved70(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved71(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved72() override { return E_NOTIMPL; }
  HRESULT Reserved73(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved77() override { return E_NOTIMPL; }
  HRESULT Reserved78(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved79(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved80(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved81(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved82(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved83(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved84(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved85(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved86(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved87(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved88(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved89(LONG, LONG, LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved90(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved91(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved92(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved93(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved94(LONG) override { return E_NOTIMPL; }

 private:
  // C++ division cuts towards zero, which would put -1 / 10 and 1 / 10 both at 0. For a negative
  // `a` this rounds the magnitude up instead: -1 gives -((1 + 9) / 10) = -1, -10 gives -1 and -11
  // gives -2. It holds only for a positive `b`, so the units per pixel must be above 0.
  static LONG FloorDiv(int64_t a, int64_t b) { return static_cast<LONG>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

  LONG west_;
  LONG north_;
  LONG units_;
  // Gets the map's own IUnknown, which is usable here because the base classes are built before
  // the members. The constructor body then registers it.
  automation::DispatchConnectionPoint events_{GetUnknown(), DIID__IWebMapControlEvents};
};

}  // namespace net_glyph_test
