/*
 * Connects the overlay control to a map and carries out its calls on two stores, one for shapes
 * and one for icons. Init subscribes to the map's events and DeInit undoes that and empties the
 * stores. The add methods copy the current colours, widths and styles into new records, so later
 * property changes leave existing objects alone; the kind held in a handle leads later calls to
 * the right store. A paint runs through OnStartPaint, OnPainting and OnEndPaint, and leaves behind
 * the scale that OnClick falls back on.
 */
#include "net_glyph_ctrl.h"

#include "about_box.h"
#include "area_draw.h"
#include "coordinate_array.h"
#include "overlay_hit_test.h"
#include "overlay_painter.h"
#include "position_mapper.h"
#include "web_map_event_sink.h"

#include <automation/bstr.h>
#include <map_scales/map_scales.h>
#include <user/input.h>

namespace net_glyph {
namespace {

constexpr VARIANT_BOOL kTrue = 1;  // the control's TRUE, not VARIANT_TRUE
constexpr DISPID kDispidDrawStyle = -508;
constexpr DISPID kDispidFillColor = -510;
constexpr DISPID kDispidFillStyle = -511;
constexpr DISPID kDispidFont = -512;
constexpr DISPID kDispidClickedPosition = 8;

// Both limits are inclusive: fill styles run from 0 to 7 and pen styles from 0 to 6.
constexpr int kMaxFillStyle = 7;
constexpr int kMaxPenStyle = 6;

// The kind sits in bits 24 to 27 of a handle: 0x02000005 gives 2, an icon. A handle of -1 gives
// 15, which matches neither store.
int KindOf(LONG handle) { return static_cast<int>(static_cast<uint32_t>(handle) >> 24 & 0x0F); }
constexpr int kShapeKind = 1;
constexpr int kIconKind = 2;

// Serves the getters of plain values. An interface pointer also needs a reference for the caller,
// which is why get_Font does not use it.
template <class T>
HRESULT Out(T* out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

com::ComPtr<IFontDisp> NewLabelFont() {
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof(FONTDESC);
  desc.lpstrName = const_cast<LPOLESTR>(u"ＭＳ ゴシック");
  desc.cySize.int64 = 90000;  // 9 points
  desc.sWeight = 400;
  desc.sCharset = 128;  // SHIFTJIS_CHARSET
  com::ComPtr<IFontDisp> font;
  // The result is not passed on: if creation fails the returned pointer is null, and LabelFont
  // then reports S_FALSE with a font handle of 0.
  OleCreateFontIndirect(&desc, IFontDisp::iid, font.ReleaseAndGetVoidAddress());
  return font;
}

NetGlyphCtrl::NetGlyphCtrl() : font_(NewLabelFont()) {
  AddConnectionPoint(&events_);
  AddConnectionPoint(&property_notify_);
  CreateOleAdviseHolder(ole_advise_.ReleaseAndGetAddressOf());
  CreateDataAdviseHolder(data_advise_.ReleaseAndGetAddressOf());
}

// DeInit comes first, while the map and the stores still exist. The sink is reference counted and
// may outlive the control, so it is detached from it before the members go.
NetGlyphCtrl::~NetGlyphCtrl() {
  DeInit();
  if (sink_) sink_->Detach();
  events_.UnadviseAll();
  property_notify_.UnadviseAll();
}

// --- Properties ---

template <class T>
HRESULT NetGlyphCtrl::Store(T* member, T value) {
  *member = value;
  // Set even when the new value equals the old one; no comparison is made.
  dirty_ = true;
  return S_OK;
}

// For properties without a stock dispatch id: stores the value and reports a data change, but asks
// no property sink for permission.
template <class T>
HRESULT NetGlyphCtrl::Put(T* member, T value) {
  Store(member, value);
  SendOnDataChange();
  return S_OK;
}

HRESULT NetGlyphCtrl::get_nScale(LONG* pVal) { return Out(pVal, reference_scale_); }
HRESULT NetGlyphCtrl::put_nScale(LONG newVal) {
  // S_FALSE is a success code, so a caller that tests for failure alone does not notice that the
  // scale was refused and the old one kept. Since 0 is refused too, a reference scale once set
  // cannot be taken back to 0 here.
  if (newVal <= 0 || map_scales::IndexOf(newVal) < 0) return S_FALSE;
  // Unlike colours and widths, the reference scale is not copied into objects. It is read at each
  // paint and hit test, so a change affects existing objects as well.
  return Put(&reference_scale_, newVal);
}
HRESULT NetGlyphCtrl::get_LabelColor(OLE_COLOR* pVal) { return Out(pVal, label_color_); }
HRESULT NetGlyphCtrl::put_LabelColor(OLE_COLOR newVal) { return Put(&label_color_, newVal); }
HRESULT NetGlyphCtrl::get_nLabelPoint(SHORT* pVal) { return Out(pVal, label_point_); }
HRESULT NetGlyphCtrl::put_nLabelPoint(SHORT newVal) {
  if (newVal < 1 || newVal > 4) return S_FALSE;
  return Put(&label_point_, newVal);
}
HRESULT NetGlyphCtrl::get_nWidth(SHORT* pVal) { return Out(pVal, width_); }
HRESULT NetGlyphCtrl::put_nWidth(SHORT newVal) {
  if (newVal < 0) return S_FALSE;
  return Put(&width_, newVal);
}
HRESULT NetGlyphCtrl::get_LineColor(OLE_COLOR* pVal) { return Out(pVal, line_color_); }
HRESULT NetGlyphCtrl::put_LineColor(OLE_COLOR newVal) { return Put(&line_color_, newVal); }
HRESULT NetGlyphCtrl::get_LabelBkColor(OLE_COLOR* pVal) { return Out(pVal, label_bk_color_); }
HRESULT NetGlyphCtrl::put_LabelBkColor(OLE_COLOR newVal) { return Put(&label_bk_color_, newVal); }
// The control never has a window of its own, so there is nothing to show or hide.
HRESULT NetGlyphCtrl::get_Visible(VARIANT_BOOL* pVal) { return Out(pVal, visible_); }
// Keeps the value exactly as given and neither marks the control as changed nor notifies anyone.
HRESULT NetGlyphCtrl::put_Visible(VARIANT_BOOL newVal) {
  visible_ = newVal;
  return S_OK;
}
HRESULT NetGlyphCtrl::get_XOffset(LONG* pVal) { return Out(pVal, x_offset_); }
HRESULT NetGlyphCtrl::put_XOffset(LONG newVal) { return Put(&x_offset_, newVal); }
HRESULT NetGlyphCtrl::get_YOffset(LONG* pVal) { return Out(pVal, y_offset_); }
HRESULT NetGlyphCtrl::put_YOffset(LONG newVal) { return Put(&y_offset_, newVal); }
HRESULT NetGlyphCtrl::get_LabelBkStyle(LONG* pstyle) { return Out(pstyle, label_bk_style_); }
HRESULT NetGlyphCtrl::put_LabelBkStyle(LONG newVal) {
  if (newVal != 0 && newVal != 1) return S_FALSE;
  return Put(&label_bk_style_, newVal);
}

// Puts a stock property in the order that property sinks expect: ask, store, then announce. One
// sink answering S_FALSE to OnRequestEdit is enough to refuse the change, and the sinks after it
// are not asked. OnChanged comes after the store, so a sink that reads the property back gets the
// new value.
template <class T>
HRESULT NetGlyphCtrl::PutStock(DISPID id, T* member, T value) {
  bool vetoed = false;
  property_notify_.Fire([&](IPropertyNotifySink* sink) { vetoed = vetoed || sink->OnRequestEdit(id) == S_FALSE; });
  if (vetoed) return S_FALSE;
  Store(member, value);
  property_notify_.Fire([&](IPropertyNotifySink* sink) { sink->OnChanged(id); });
  FireViewChange();
  SendOnDataChange();
  return S_OK;
}

// Events raised while the container has frozen them are dropped, not kept for later.
template <class F>
void NetGlyphCtrl::FireEvent(F&& f) {
  if (freeze_count_ == 0) events_.Fire(std::forward<F>(f));
}

HRESULT NetGlyphCtrl::get_FillStyle(LONG* pstyle) { return Out(pstyle, fill_style_); }
// The stock style puts take the range the per-object setters take, so that
// no object is made with a style nothing can draw.
HRESULT NetGlyphCtrl::put_FillStyle(LONG style) {
  if (style < 0 || style > kMaxFillStyle) return E_INVALIDARG;
  return PutStock(kDispidFillStyle, &fill_style_, style);
}
HRESULT NetGlyphCtrl::get_FillColor(OLE_COLOR* pclr) { return Out(pclr, fill_color_); }
HRESULT NetGlyphCtrl::put_FillColor(OLE_COLOR clr) { return PutStock(kDispidFillColor, &fill_color_, clr); }
HRESULT NetGlyphCtrl::get_DrawStyle(LONG* pstyle) { return Out(pstyle, draw_style_); }
HRESULT NetGlyphCtrl::put_DrawStyle(LONG style) {
  if (style < 0 || style > kMaxPenStyle) return E_INVALIDARG;
  return PutStock(kDispidDrawStyle, &draw_style_, style);
}

HRESULT NetGlyphCtrl::AboutBox() {
  RunAboutBox(GetActiveWindow());
  return S_OK;
}

// Shares the caller's font object, so changes made to it later show in the labels. Null is
// accepted and leaves the control without a label font.
HRESULT NetGlyphCtrl::putref_Font(IFontDisp* pFont) {
  return PutStock(kDispidFont, &font_, com::ComPtr<IFontDisp>(pFont));
}
// Keeps a clone, so the caller can go on changing its own font without affecting the labels. If
// the object offers no IFont or cannot be cloned, the error is returned and the old font stays.
HRESULT NetGlyphCtrl::put_Font(IFontDisp* pFont) {
  if (!pFont) return putref_Font(nullptr);
  com::ComPtr<IFont> font, clone;
  HRESULT hr = pFont->QueryInterface(IFont::iid, font.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) hr = font->Clone(clone.ReleaseAndGetAddressOf());
  com::ComPtr<IFontDisp> disp;
  if (SUCCEEDED(hr)) hr = clone->QueryInterface(IFontDisp::iid, disp.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  return PutStock(kDispidFont, &font_, disp);
}
HRESULT NetGlyphCtrl::get_Font(IFontDisp** ppFont) {
  if (!ppFont) return E_POINTER;
  *ppFont = font_.Get();
  if (*ppFont) (*ppFont)->AddRef();
  return S_OK;
}

// The handle belongs to the font object that font_ keeps alive, so callers must not delete it. It
// is set to 0 first, which lets the painting methods ignore the result and go on with a font of 0.
HRESULT NetGlyphCtrl::LabelFont(HFONT* font) {
  *font = 0;
  if (!font_) return S_FALSE;
  com::ComPtr<IFont> f;
  if (FAILED(font_->QueryInterface(IFont::iid, f.ReleaseAndGetVoidAddress()))) return S_FALSE;
  return f->get_hFont(font);
}

// --- Connection to the map ---

HRESULT NetGlyphCtrl::Init(IDispatch* lpDispatch, VARIANT_BOOL* fRet) {
  if (!fRet) return E_POINTER;
  DeInit();
  *fRet = 0;
  com::ComPtr<IWebMapControl> map;
  if (lpDispatch && SUCCEEDED(lpDispatch->QueryInterface(IWebMapControl::iid, map.ReleaseAndGetVoidAddress()))) {
    com::ComPtr<IConnectionPointContainer> container;
    com::ComPtr<IConnectionPoint> point;
    // The sink is made once and used again for later maps.
    if (!sink_) sink_ = com::Make<WebMapEventSink>(this);
    if (sink_ && SUCCEEDED(map->QueryInterface(IConnectionPointContainer::iid, container.ReleaseAndGetVoidAddress())) &&
        SUCCEEDED(container->FindConnectionPoint(DIID__IWebMapControlEvents, point.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(point->Advise(static_cast<IDispatch*>(sink_.Get()), &sink_cookie_))) {
      // The map is kept only once its events are connected, so that initialised_ implies a map to
      // work with.
      map_ = map;
      *fRet = kTrue;
      // Offer the drawing interface to a map that takes it; the main map's
      // adapter has no such connection point.
      com::ComPtr<IConnectionPoint> draw_point;
      if (draw_cookie_ == 0 &&
          SUCCEEDED(container->FindConnectionPoint(IVectorAreaDraw::iid, draw_point.ReleaseAndGetAddressOf()))) {
        // A refusal here does not undo the connection: the map's events are enough for normal
        // painting, and a cookie of 0 tells DeInit there is nothing to withdraw.
        if (FAILED(draw_point->Advise(GetUnknown(), &draw_cookie_))) draw_cookie_ = 0;
      }
    } else {
      sink_cookie_ = kNotAdvised;
    }
  }
  // A request still waiting on the previous map must not hold back DrawItem on the new one.
  draw_requested_ = false;
  initialised_ = *fRet != 0;
  return S_OK;
}

// Does nothing unless Init succeeded, so it can be called repeatedly. The two cookies mark "not
// connected" differently, 0 for drawing and kNotAdvised for events, and both are reset even if the
// map no longer gives its connection points.
HRESULT NetGlyphCtrl::DeInit() {
  if (!initialised_) return S_OK;
  com::ComPtr<IConnectionPointContainer> container;
  if (map_) map_->QueryInterface(IConnectionPointContainer::iid, container.ReleaseAndGetVoidAddress());
  com::ComPtr<IConnectionPoint> point;
  if (draw_cookie_ != 0) {
    if (container && SUCCEEDED(container->FindConnectionPoint(IVectorAreaDraw::iid, point.ReleaseAndGetAddressOf())))
      point->Unadvise(draw_cookie_);
    draw_cookie_ = 0;
  }
  if (sink_cookie_ != kNotAdvised) {
    if (container &&
        SUCCEEDED(container->FindConnectionPoint(DIID__IWebMapControlEvents, point.ReleaseAndGetAddressOf())))
      point->Unadvise(sink_cookie_);
    sink_cookie_ = kNotAdvised;
  }
  map_ = nullptr;
  // Objects belong to one connection; handles given out before this no longer lead to anything.
  ClearStores();
  initialised_ = false;
  painting_ = false;
  return S_OK;
}

void NetGlyphCtrl::ClearStores() {
  shapes_.Clear();
  icons_.Clear();
}

// --- Objects ---

OverlayLabelRecord NetGlyphCtrl::NewLabel(BSTR name, Position anchor, int32_t x_offset, int32_t y_offset) const {
  OverlayLabelRecord label;
  label.flags = FlagsFor(label_point_);
  label.text = std::u16string(automation::BstrView(name));
  label.text_color = label_color_;
  label.bk_color = label_bk_color_;
  label.bk_mode = label_bk_style_;
  label.anchor = anchor;
  label.x_offset = x_offset;
  label.y_offset = y_offset;
  return label;
}

// Shared by the three shape methods. A refused argument gives S_OK with -1 in result, and only a
// null result pointer is an error. The longitude and latitude are the anchor of the label, not
// part of the shape, whose points come from the coordinate array.
HRESULT NetGlyphCtrl::AddShape(OverlayShapeKind kind, const VARIANT& coordinates, SHORT order, LONG target,
                               LONG longitude, LONG latitude, BSTR name, LONG* result) {
  if (!result) return E_POINTER;
  *result = -1;
  if (!initialised_ || !IsValidOrderPair(order, target) || !IsValidPosition(longitude, latitude)) return S_OK;
  std::optional<PointChain> chain = ReadCoordinates(coordinates);
  if (!chain) return S_OK;
  OverlayShapeRecord shape;
  shape.flags = FlagsFor(label_point_);
  shape.kind = kind;
  shape.box = chain->box;
  // Has to be taken before the points are moved out on the next line, after which the size would
  // no longer be there.
  shape.point_count = kind == kPolygon ? static_cast<int32_t>(chain->points.size()) : 0;
  shape.points = std::move(chain->points);
  shape.line_color = line_color_;
  shape.width = width_;
  shape.fill_color = fill_color_;
  shape.fill_style = fill_style_;
  shape.pen_style = draw_style_;
  *result = shapes_.Add(std::move(shape), NewLabel(name, {longitude, latitude}, 0, 0), order, target);
  return S_OK;
}

HRESULT NetGlyphCtrl::AddPolyline(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                                  BSTR lpszName, LONG* lpObjectID) {
  return AddShape(kPolyline, Coordinate, nOrder, lTargetHandle, lLongitude, lLatitude, lpszName, lpObjectID);
}
HRESULT NetGlyphCtrl::AddCircle(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                                BSTR lpszName, LONG* lpObjectID) {
  return AddShape(kCircle, Coordinate, nOrder, lTargetHandle, lLongitude, lLatitude, lpszName, lpObjectID);
}
HRESULT NetGlyphCtrl::AddPolygon(VARIANT Coordinate, SHORT nOrder, LONG lTargetHandle, LONG lLongitude, LONG lLatitude,
                                 BSTR lpszName, LONG* lpObjectID) {
  return AddShape(kPolygon, Coordinate, nOrder, lTargetHandle, lLongitude, lLatitude, lpszName, lpObjectID);
}

HRESULT NetGlyphCtrl::AddIcon(LONG lLongitude, LONG lLatitude, LONG lIconHandle, LONG nSize, VARIANT_BOOL bDelHandle,
                              SHORT nOrder, LONG lTargetHandle, BSTR lpszName, LONG* lpObjID) {
  if (!lpObjID) return E_POINTER;
  *lpObjID = -1;
  // Sizes 1, 2 and 3 stand for squares of 16, 32 and 48 pixels.
  if (!initialised_ || !IsValidOrderPair(nOrder, lTargetHandle) || nSize < 1 || nSize > 3 ||
      !IsValidPosition(lLongitude, lLatitude))
    return S_OK;
  OverlayIconRecord icon;
  icon.flags = FlagsFor(label_point_) | (bDelHandle ? kDestroyIconFlag : 0);
  // A 32-bit icon handle of the drawing layer; a value that is no icon (or
  // no longer one) draws nothing and is never destroyed twice.
  icon.icon = static_cast<uint32_t>(lIconHandle);
  icon.position = {lLongitude, lLatitude};
  icon.width = icon.height = 16 * nSize;
  // The label is given the same offsets below, so that it shifts together with its icon.
  icon.x_offset = x_offset_;
  icon.y_offset = y_offset_;
  *lpObjID = icons_.Add(icon, NewLabel(lpszName, icon.position, x_offset_, y_offset_), nOrder, lTargetHandle);
  return S_OK;
}

// Calls f with the store the handle's kind names. As the return type is deduced, f has to give the
// same type for both stores. An unknown kind yields that type's empty value, false or null, which
// callers treat like a handle that was not found.
template <class F>
auto NetGlyphCtrl::WithObjectStore(LONG handle, F&& f) {
  switch (KindOf(handle)) {
    case kShapeKind: return f(shapes_);
    case kIconKind: return f(icons_);
    default: return decltype(f(shapes_)){};
  }
}

HRESULT NetGlyphCtrl::DeleteObject(LONG lHandle, VARIANT_BOOL* fRet) {
  if (!fRet) return E_POINTER;
  *fRet = 0;
  if (!initialised_) return S_OK;
  // kNoTarget stands for all objects and is tested first, before the value is read as a handle.
  if (lHandle == kNoTarget) {
    ClearStores();
    *fRet = kTrue;
  } else if (WithObjectStore(lHandle, [&](auto& store) { return store.Delete(lHandle); })) {
    *fRet = kTrue;
  }
  return S_OK;
}

HRESULT NetGlyphCtrl::ShowObject(LONG lHandle, VARIANT_BOOL bShow, VARIANT_BOOL* fRet) {
  if (!fRet) return E_POINTER;
  *fRet = 0;
  if (!initialised_) return S_OK;
  if (lHandle == kNoTarget) {
    shapes_.ShowAll(bShow != 0);
    icons_.ShowAll(bShow != 0);
    *fRet = kTrue;
  } else if (WithObjectStore(lHandle, [&](auto& store) { return store.Show(lHandle, bShow != 0); })) {
    *fRet = kTrue;
  }
  return S_OK;
}

// nObject is a kind, 1 for shapes or 2 for icons, and not a handle. Other kinds and orders give 0.
HRESULT NetGlyphCtrl::GetOrder(LONG nObject, SHORT nOrder, LONG* lpObjID) {
  if (!lpObjID) return E_POINTER;
  *lpObjID = 0;
  if (!initialised_ || (nOrder != kBelow && nOrder != kAbove)) return S_OK;
  if (nObject == kShapeKind) *lpObjID = shapes_.End(nOrder);
  if (nObject == kIconKind) *lpObjID = icons_.End(nOrder);
  return S_OK;
}

HRESULT NetGlyphCtrl::SetOrder(LONG lIndex, SHORT nOrder, LONG lTargetHandle, VARIANT_BOOL* fRet) {
  if (!fRet) return E_POINTER;
  *fRet = 0;
  if (!initialised_ || !IsValidOrderPair(nOrder, lTargetHandle)) return S_OK;
  // The store is chosen by lIndex alone and the target is looked up there, so an object is placed
  // among others of its own kind.
  if (WithObjectStore(lIndex, [&](auto& store) { return store.Move(lIndex, nOrder, lTargetHandle); })) *fRet = kTrue;
  return S_OK;
}

// --- Attributes ---
//
// Shape attributes look the handle up in the shape store only (an icon handle
// is simply not found); label attributes take shapes and icons.

OverlayLabelRecord* NetGlyphCtrl::LabelOf(LONG handle) {
  if (!initialised_) return nullptr;
  return WithObjectStore(handle, [&](auto& store) { return store.LabelOf(handle); });
}

namespace {

// Reads a field of the record found, or gives `missing`.
template <class Record, class T, class V>
V ReadField(Record* record, T Record::*field, V missing) {
  return record ? static_cast<V>(record->*field) : missing;
}

// Writes a field of the record found and gives its old value, or `missing`.
template <class Record, class T, class V>
V SwapField(Record* record, T Record::*field, V value, V missing) {
  if (!record) return missing;
  V old = static_cast<V>(record->*field);
  record->*field = static_cast<T>(value);
  return old;
}

}  // namespace

// The colour getters give 0 for an unknown handle, which is also black, so a caller cannot tell
// the two apart. Widths and styles use -1, which their setters refuse as a value.
HRESULT NetGlyphCtrl::GetLineColor(LONG lHandle, OLE_COLOR* lpRetColor) {
  if (!lpRetColor) return E_POINTER;
  *lpRetColor = initialised_ ? ReadField(shapes_.Find(lHandle), &OverlayShapeRecord::line_color, OLE_COLOR{0}) : 0;
  return S_OK;
}
HRESULT NetGlyphCtrl::SetLineColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) {
  if (!lpRetColor) return E_POINTER;
  *lpRetColor = 0;
  if (initialised_ && KindOf(lHandle) == kShapeKind)
    *lpRetColor = SwapField(shapes_.Find(lHandle), &OverlayShapeRecord::line_color, nNewColor, OLE_COLOR{0});
  return S_OK;
}
HRESULT NetGlyphCtrl::GetLineWidth(LONG lHandle, SHORT* lpWidth) {
  if (!lpWidth) return E_POINTER;
  *lpWidth = initialised_ ? ReadField(shapes_.Find(lHandle), &OverlayShapeRecord::width, SHORT{-1}) : SHORT{-1};
  return S_OK;
}
// A negative width is reported like an unknown handle, with -1 and S_OK. A width of 0 is accepted.
HRESULT NetGlyphCtrl::SetLineWidth(LONG lHandle, SHORT nNewWidth, SHORT* lpWidth) {
  if (!lpWidth) return E_POINTER;
  *lpWidth = -1;
  if (nNewWidth >= 0 && initialised_ && KindOf(lHandle) == kShapeKind)
    *lpWidth = SwapField(shapes_.Find(lHandle), &OverlayShapeRecord::width, nNewWidth, SHORT{-1});
  return S_OK;
}
HRESULT NetGlyphCtrl::GetFillStyle(LONG lHandle, LONG* lpstyle) {
  if (!lpstyle) return E_POINTER;
  *lpstyle = initialised_ ? ReadField(shapes_.Find(lHandle), &OverlayShapeRecord::fill_style, LONG{-1}) : -1;
  return S_OK;
}
HRESULT NetGlyphCtrl::SetFillStyle(LONG lHandle, LONG style, LONG* lpstyle) {
  if (!lpstyle) return E_POINTER;
  *lpstyle = -1;
  // An out-of-range style is an error here, whereas an unknown handle returns S_OK with -1.
  if (style < 0 || style > kMaxFillStyle) return E_INVALIDARG;
  if (initialised_ && KindOf(lHandle) == kShapeKind)
    *lpstyle = SwapField(shapes_.Find(lHandle), &OverlayShapeRecord::fill_style, style, LONG{-1});
  return S_OK;
}
HRESULT NetGlyphCtrl::GetFillColor(LONG lHandle, OLE_COLOR* lpclr) {
  if (!lpclr) return E_POINTER;
  *lpclr = initialised_ ? ReadField(shapes_.Find(lHandle), &OverlayShapeRecord::fill_color, OLE_COLOR{0}) : 0;
  return S_OK;
}
HRESULT NetGlyphCtrl::SetFillColor(LONG lHandle, OLE_COLOR clr, OLE_COLOR* lpclr) {
  if (!lpclr) return E_POINTER;
  *lpclr = 0;
  if (initialised_ && KindOf(lHandle) == kShapeKind)
    *lpclr = SwapField(shapes_.Find(lHandle), &OverlayShapeRecord::fill_color, clr, OLE_COLOR{0});
  return S_OK;
}
HRESULT NetGlyphCtrl::GetDrawStyle(LONG lHandle, LONG* lpstyle) {
  if (!lpstyle) return E_POINTER;
  *lpstyle = initialised_ ? ReadField(shapes_.Find(lHandle), &OverlayShapeRecord::pen_style, LONG{-1}) : -1;
  return S_OK;
}
HRESULT NetGlyphCtrl::SetDrawStyle(LONG lHandle, LONG style, LONG* lpstyle) {
  if (!lpstyle) return E_POINTER;
  *lpstyle = -1;
  if (style < 0 || style > kMaxPenStyle) return E_INVALIDARG;
  if (initialised_ && KindOf(lHandle) == kShapeKind)
    *lpstyle = SwapField(shapes_.Find(lHandle), &OverlayShapeRecord::pen_style, style, LONG{-1});
  return S_OK;
}

HRESULT NetGlyphCtrl::GetLabelColor(LONG lHandle, OLE_COLOR* lpRetColor) {
  if (!lpRetColor) return E_POINTER;
  *lpRetColor = ReadField(LabelOf(lHandle), &OverlayLabelRecord::text_color, OLE_COLOR{0});
  return S_OK;
}
HRESULT NetGlyphCtrl::SetLabelColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) {
  if (!lpRetColor) return E_POINTER;
  *lpRetColor = SwapField(LabelOf(lHandle), &OverlayLabelRecord::text_color, nNewColor, OLE_COLOR{0});
  return S_OK;
}
HRESULT NetGlyphCtrl::GetLabelBkColor(LONG lHandle, OLE_COLOR* lpRetColor) {
  if (!lpRetColor) return E_POINTER;
  *lpRetColor = ReadField(LabelOf(lHandle), &OverlayLabelRecord::bk_color, OLE_COLOR{0});
  return S_OK;
}
HRESULT NetGlyphCtrl::SetLabelBkColor(LONG lHandle, OLE_COLOR nNewColor, OLE_COLOR* lpRetColor) {
  if (!lpRetColor) return E_POINTER;
  *lpRetColor = SwapField(LabelOf(lHandle), &OverlayLabelRecord::bk_color, nNewColor, OLE_COLOR{0});
  return S_OK;
}
HRESULT NetGlyphCtrl::GetLabelBkStyle(LONG lHandle, LONG* lpstyle) {
  if (!lpstyle) return E_POINTER;
  *lpstyle = ReadField(LabelOf(lHandle), &OverlayLabelRecord::bk_mode, LONG{-1});
  return S_OK;
}
HRESULT NetGlyphCtrl::SetLabelBkStyle(LONG lHandle, LONG style, LONG* lpstyle) {
  if (!lpstyle) return E_POINTER;
  *lpstyle = -1;
  if (style != 0 && style != 1) return E_INVALIDARG;
  *lpstyle = SwapField(LabelOf(lHandle), &OverlayLabelRecord::bk_mode, style, LONG{-1});
  return S_OK;
}
HRESULT NetGlyphCtrl::GetLabelName(LONG lHandle, BSTR* lpszRetName) {
  if (!lpszRetName) return E_POINTER;
  *lpszRetName = nullptr;
  OverlayLabelRecord* label = LabelOf(lHandle);
  return label ? automation::CopyTextOut(label->text, lpszRetName) : S_OK;
}
HRESULT NetGlyphCtrl::SetLabelName(LONG lHandle, BSTR lpszName, BSTR* lpszRetName) {
  if (!lpszRetName) return E_POINTER;
  *lpszRetName = nullptr;
  OverlayLabelRecord* label = LabelOf(lHandle);
  if (!label) return S_OK;
  // The old name is copied out before it is replaced. If that copy fails, the label keeps its
  // name.
  HRESULT hr = automation::CopyTextOut(label->text, lpszRetName);
  if (FAILED(hr)) return hr;
  label->text = std::u16string(automation::BstrView(lpszName));
  return S_OK;
}

// --- Painting ---

HRESULT NetGlyphCtrl::DrawItem() {
  if (!initialised_ || draw_requested_) return S_OK;
  draw_requested_ = true;
  map_->Repaint();
  return S_OK;
}

void NetGlyphCtrl::OnStartPaint(int32_t) { painting_ = true; }

void NetGlyphCtrl::OnPainting(HDC dc, const PositionBox& view, int32_t real_scale) {
  // Positions and pixels have no relation at a scale of 0 or less.
  if (!painting_ || !initialised_ || !map_ || real_scale <= 0) return;
  // Kept for OnClick, which uses it when the map cannot tell its scale.
  last_paint_scale_ = real_scale;
  WebMapMapper mapper(map_.Get(), real_scale);
  OverlayPass pass;
  // Here both mappers are the same one, since the drawing goes straight to the map's own view.
  pass.mapper = pass.screen_mapper = &mapper;
  pass.view = view;
  pass.real_scale = real_scale;
  pass.reference_scale = reference_scale_;
  LabelFont(&pass.font);
  PaintOverlay(dc, pass, shapes_, icons_);
}

void NetGlyphCtrl::OnEndPaint() {
  if (!painting_) return;
  // DoneDraw answers a DrawItem call; a paint the map started by itself raises no event. The flag
  // is cleared before the event so that a handler can ask for the next drawing.
  if (initialised_ && draw_requested_) {
    draw_requested_ = false;
    FireEvent([](IDispatch* sink) { _INetGlyphCtrlEventsInvoker::DoneDraw(sink); });
  }
  painting_ = false;
}

void NetGlyphCtrl::OnClick(DISPID event, int32_t longitude, int32_t latitude) {
  if (!initialised_ || !map_) return;
  // The map's current scale; a map that cannot tell (the main map's adapter)
  // is taken at the scale of its last paint, and before any paint nothing is
  // hit: conversions at scale 0 have no meaning.
  LONG scale = 0;
  if (FAILED(map_->get_RealScale(&scale)) || scale <= 0) scale = last_paint_scale_;
  if (scale <= 0) return;
  WebMapMapper mapper(map_.Get(), scale);
  const OverlayHandle hit = HitTestOverlay(mapper, {longitude, latitude}, scale, reference_scale_, shapes_, icons_);
  // 0 means that no object lies under the click, and then no event is raised.
  if (hit == 0) return;
  FireEvent([&](IDispatch* sink) {
    // Event id 8 is reported as a left click and other ids as a right click.
    if (event == kDispidClickedPosition)
      _INetGlyphCtrlEventsInvoker::LeftClickedObject(sink, hit);
    else
      _INetGlyphCtrlEventsInvoker::RightClickedObject(sink, hit);
  });
}

// Accepts the request without doing anything; the area is drawn when DrawArea is called.
HRESULT NetGlyphCtrl::PrefetchArea(LONG, LONG, LONG, LONG, LONG, RECT*, LONG, IVectorAreaDrawCallback*, LONG*) {
  return S_OK;
}

// Draws on request, independently of the paint events: painting_ is not consulted and
// last_paint_scale_ stays as it is.
HRESULT NetGlyphCtrl::DrawArea(LONG hDC, LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale,
                               RECT* prcView) {
  if (!prcView) return E_POINTER;
  if (!initialised_ || !map_) return S_OK;
  // The box takes west, north, east, south, whereas the arguments arrive as west, south, east,
  // north; hence the changed order.
  AreaRequest request{static_cast<HDC>(hDC), {lWest, lNorth, lEast, lSouth}, lRealScale, *prcView};
  HFONT font = 0;
  LabelFont(&font);
  return DrawAreaInto(request, map_.Get(), reference_scale_, font, shapes_, icons_);
}

}  // namespace net_glyph
