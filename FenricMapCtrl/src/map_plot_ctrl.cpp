/*
 * Holds the view's centre, scale and colours and paints the map through the plot engine. Attaching
 * a site starts the engine on that provider, and detaching stops it. MapDraw converts the corners
 * of the rectangle to map positions, then has the engine draw between events to the connected
 * sinks, and adds the centre mark last. A new scale or a Reload marks the engine's content stale,
 * while a new centre is simply picked up by the next MapDraw. The point conversions use the same
 * layout functions as the painting, so pixels and positions agree.
 */
#include "map_plot_ctrl.h"

#include "view_points.h"

#include <com/guarded.h>
#include <com/out_param.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <ole/color.h>

namespace fenric_map {

namespace {

constexpr OLE_COLOR kRgbMask = 0x00FFFFFF;
constexpr COLORREF kCentreMarkColor = RGB(255, 0, 0);
constexpr LONG kCentreMarkArm = 16;

// Limits drawing on a DC to a rectangle for the life of the object, and puts
// the DC's clip back afterwards.
class ClipTo {
 public:
  // The state is saved before the clip is narrowed, so it still holds the caller's clip.
  // IntersectClipRect can only shrink that clip, never widen it.
  ClipTo(HDC dc, const RECT& r) : dc_(dc), saved_(SaveDC(dc)) {
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  ~ClipTo() {
    // SaveDC returns 0 on failure, and then there is no state to go back to.
    if (saved_) RestoreDC(dc_, saved_);
  }
  // A copy would restore the same saved state a second time.
  ClipTo(const ClipTo&) = delete;
  ClipTo& operator=(const ClipTo&) = delete;

 private:
  HDC dc_;
  int saved_;
};

OLE_COLOR WindowTextColor() {
  COLORREF color = 0;
  // The high bit marks the low byte as a system colour index. The result is a plain RGB value
  // taken once, so a control keeps its text colour when the system colours change later; if the
  // call fails, it stays black.
  OleTranslateColor(0x80000000 | COLOR_WINDOWTEXT, 0, &color);
  return color;
}

}  // namespace

MapPlotCtrl::MapPlotCtrl() : fore_color_(WindowTextColor()) { AddConnectionPoint(&events_); }

MapPlotCtrl::~MapPlotCtrl() {
  // The engine was given this control to report to, and events_, declared after engine_, is
  // destroyed before it. Stopping the engine first keeps its screen events from reaching a
  // connection point that is going away.
  engine_.Stop();
  events_.UnadviseAll();
}

HRESULT MapPlotCtrl::OnSiteChanged(IUnknown* previous, IUnknown* current) {
  return com::Guarded([&] {
    if (!current) {
      engine_.Stop();
      return S_OK;
    }
    // There is no Stop before this, even if the engine is running on another provider; replacing
    // that one is left to Start.
    return engine_.Start(current);
  });
}

void MapPlotCtrl::FireStartScreen() {
  events_.Fire([](IMapPlotCtrlEvents* sink) { sink->OnStartScreen(); });
}

void MapPlotCtrl::FireEndScreen() {
  events_.Fire([](IMapPlotCtrlEvents* sink) { sink->OnEndScreen(); });
}

// The colour is used as it is, as RGB; a system-colour or palette high byte
// is dropped.
HRESULT MapPlotCtrl::get_BackColor(OLE_COLOR* pVal) { return com::CopyOut(engine_.back_color(), pVal); }

HRESULT MapPlotCtrl::put_BackColor(OLE_COLOR newVal) {
  // For example, 0x80000005 is stored and read back as 5, a nearly black red, not as the system
  // colour with that index.
  engine_.set_back_color(newVal & kRgbMask);
  return S_OK;
}

HRESULT MapPlotCtrl::get_ForeColor(OLE_COLOR* pVal) { return com::CopyOut(fore_color_, pVal); }

HRESULT MapPlotCtrl::put_ForeColor(OLE_COLOR newVal) {
  // Kept whole, high byte included, so unlike BackColor it reads back exactly as it was set.
  fore_color_ = newVal;
  return S_OK;
}

HRESULT MapPlotCtrl::get_Longitude(LONG* pVal) { return com::CopyOut(longitude_, pVal); }

HRESULT MapPlotCtrl::put_Longitude(LONG newVal) {
  longitude_ = newVal;
  return S_OK;
}

HRESULT MapPlotCtrl::get_Latitude(LONG* pVal) { return com::CopyOut(latitude_, pVal); }

HRESULT MapPlotCtrl::put_Latitude(LONG newVal) {
  latitude_ = newVal;
  return S_OK;
}

HRESULT MapPlotCtrl::get_RealScale(LONG* pVal) { return com::CopyOut(real_scale_, pVal); }

HRESULT MapPlotCtrl::put_RealScale(LONG newVal) {
  return com::Guarded([&] {
    // Setting the same scale again leaves the engine's content as it is; Reload is the way to mark
    // it stale without a change of scale.
    if (newVal != real_scale_) {
      real_scale_ = newVal;
      engine_.MarkStale();
    }
    return S_OK;
  });
}

HRESULT MapPlotCtrl::get_CenterMark(VARIANT_BOOL* pVal) { return com::CopyOut(center_mark_, pVal); }

HRESULT MapPlotCtrl::put_CenterMark(VARIANT_BOOL newVal) {
  center_mark_ = newVal;
  return S_OK;
}

HRESULT MapPlotCtrl::get_MapCacheSize(LONG* pVal) { return com::CopyOut(map_cache_size_, pVal); }

HRESULT MapPlotCtrl::put_MapCacheSize(LONG newVal) {
  map_cache_size_ = newVal;
  return S_OK;
}

// Paints the view into `prcBounds` of `hdc`, clipped to it, between the paint
// events. A real scale below 781 lays out nothing: E_INVALIDARG, and nothing
// is drawn or fired.
HRESULT MapPlotCtrl::MapDraw(LONG hWnd, LONG hdc, RECTL* prcBounds) {
  return com::Guarded([&] {
    if (!prcBounds) return E_POINTER;
    // Rectangle, centre and scale are copied first, because a sink may set properties from inside
    // an event; the corners, the drawing and the later events then still describe one view.
    const RECT bounds = *prcBounds;
    const MapPosition centre{longitude_, latitude_};
    const LONG scale = real_scale_;
    const std::optional<MapPosition> north_west = MapPointOf(bounds, bounds.left, bounds.top, centre, scale);
    // The right and bottom edges of a RECT lie just outside it, so this position is one pixel
    // beyond the last one painted.
    const std::optional<MapPosition> south_east = MapPointOf(bounds, bounds.right, bounds.bottom, centre, scale);
    if (!north_west || !south_east) return E_INVALIDARG;
    const auto dc = static_cast<HDC>(hdc);

    events_.Fire([&](IMapPlotCtrlEvents* sink) {
      sink->OnStartPaint(north_west->longitude, north_west->latitude, south_east->longitude, south_east->latitude,
                         scale);
    });
    {
      // The clip ends with this block, so sinks that draw on the DC in OnPainting are not limited
      // by it.
      ClipTo clip(dc, bounds);
      engine_.Draw(static_cast<HWND>(hWnd), dc, View{centre.longitude, centre.latitude, scale, bounds});
    }
    events_.Fire([&](IMapPlotCtrlEvents* sink) {
      sink->OnPainting(hdc, north_west->longitude, north_west->latitude, south_east->longitude, south_east->latitude,
                       scale);
    });
    events_.Fire([](IMapPlotCtrlEvents* sink) { sink->OnEndPaint(); });
    // Drawn after the last event, so the mark lies on top of whatever the sinks have painted.
    if (center_mark_) DrawCentreMark(dc, bounds);
    return S_OK;
  });
}

// A red cross of 1-pixel lines, 16 pixels each way from the centre pixel.
void MapPlotCtrl::DrawCentreMark(HDC dc, const RECT& bounds) {
  const MapPosition centre{longitude_, latitude_};
  // The centre is passed both as the point and as the middle of the view, which yields the pixel
  // where the layout puts it.
  const std::optional<POINT> at = ViewPointOf(bounds, centre, centre, real_scale_);
  if (!at) return;
  // Declared before the pen and its selection, so it is destroyed after them: the pen is
  // deselected, then deleted, and only then is the DC's state restored.
  ClipTo clip(dc, bounds);
  gdi::ScopedObject pen(CreatePen(PS_SOLID, 1, kCentreMarkColor));
  gdi::ScopedSelection selected(dc, pen.get());
  // With the centre at pixel (100, 80) this line runs from (100, 64) to (100, 96), and the
  // horizontal one from (84, 80) to (116, 80).
  const POINT vertical[] = {{at->x, at->y - kCentreMarkArm}, {at->x, at->y + kCentreMarkArm}};
  const POINT horizontal[] = {{at->x - kCentreMarkArm, at->y}, {at->x + kCentreMarkArm, at->y}};
  Polyline(dc, vertical, 2);
  Polyline(dc, horizontal, 2);
}

// Converts at the RealScale property; the map windows always pass it as
// `lRealScale` too.
HRESULT MapPlotCtrl::GetMapPoint(RECT* pRect, LONG pixelX, LONG pixelY, LONG lRealScale, LONG* plLongitude,
                                 LONG* plLatitude) {
  if (!pRect || !plLongitude || !plLatitude) return E_POINTER;
  const std::optional<MapPosition> position =
      MapPointOf(*pRect, pixelX, pixelY, MapPosition{longitude_, latitude_}, real_scale_);
  // The outputs are written only on success, so after an error the caller's variables keep their
  // values.
  if (!position) return E_INVALIDARG;
  *plLongitude = position->longitude;
  *plLatitude = position->latitude;
  return S_OK;
}

// Uses `lRealScale`, not the RealScale property, so it reverses GetMapPoint only when the two are
// equal.
HRESULT MapPlotCtrl::GetViewPoint(RECT* pRect, LONG lLongitude, LONG lLatitude, LONG lRealScale, LONG* pPixelX,
                                  LONG* pPixelY) {
  if (!pRect || !pPixelX || !pPixelY) return E_POINTER;
  const std::optional<POINT> pixel =
      ViewPointOf(*pRect, MapPosition{lLongitude, lLatitude}, MapPosition{longitude_, latitude_}, lRealScale);
  if (!pixel) return E_INVALIDARG;
  *pPixelX = pixel->x;
  *pPixelY = pixel->y;
  return S_OK;
}

// Answers yes for every position and scale without looking anything up, so a yes does not mean
// that MapDraw accepts the scale.
HRESULT MapPlotCtrl::HasScale(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT_BOOL* pbFound) {
  return com::CopyOut(VARIANT_TRUE, pbFound);
}

// Scale masks come from the map windows' own location worker.
HRESULT MapPlotCtrl::FindScaleMask(LONG lLongitude, LONG lLatitude, ULONG* pdwScaleMask) {
  // Even with a valid pointer nothing is written to it, so callers must check the result before
  // reading the mask.
  return pdwScaleMask ? E_NOTIMPL : E_POINTER;
}

HRESULT MapPlotCtrl::Reload() {
  return com::Guarded([&] {
    engine_.MarkStale();
    return S_OK;
  });
}

}  // namespace fenric_map
