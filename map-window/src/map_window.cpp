/*
 * Puts a COM interface for a map view in front of the engine parts held in engine_. Property
 * accessors and many of the methods pass a call on to one part, and the point conversions wrap the
 * plot's answer in VARIANTs. AttachFrame joins the window to its frame's listener points and skin,
 * and DetachFrame undoes this. The skin window is offered messages first and also supplies the
 * body rectangle, which the conversions and the hit test both read. SetWindow has to run before
 * messages are processed, since the handlers work on window_.
 */
#include <map_window/hit_test.h>
#include <map_window/map_window.h>
#include <map_window/scale_table.h>

#include <automation/bstr.h>
#include <automation/variant.h>
#include <com/out_param.h>
#include <ole/font.h>
#include <user/controls.h>
#include <user/cursor.h>
#include <user/geometry.h>
#include <user/window.h>

#include <type_traits>

namespace map_window {
namespace {

// Fits the `accepts` slot of the property macro: a property that uses it has no value refused with
// E_INVALIDARG.
template <class T>
constexpr bool AnyValue(T) {
  return true;
}

// Recovers the interface type from an EngineChain member, so the property macro can form a pointer
// to an accessor from the member's name alone. It is defined for ComPtr members only; another
// member type does not compile.
template <class Pointer>
struct PartOf;
template <class T>
struct PartOf<com::ComPtr<T>> {
  using type = T;
};

// A getter: E_POINTER for a NULL out pointer, E_FAIL without the engine part,
// else the engine's answer.
template <class Engine, class T>
HRESULT ForwardGet(const com::ComPtr<Engine>& engine, HRESULT (Engine::*getter)(T*), T* out) {
  if (!out) return E_POINTER;
  if (!engine) return E_FAIL;
  return (engine.Get()->*getter)(out);
}

// A setter: E_INVALIDARG for a value it does not accept, E_FAIL without the
// engine part, else the engine's answer. What goes to the loader's parts is
// kept for a loader that replaces a lost one.
template <auto setter, class Engine, class T>
HRESULT ForwardPut(EngineChain* chain, const com::ComPtr<Engine>& engine, T value, bool accepted) {
  if (!accepted) return E_INVALIDARG;
  // The three loader interfaces take the chain rather than the part, so `engine` is not tested
  // here and the answer for a missing part is PutLoaderSetting's own.
  if constexpr (std::is_same_v<Engine, ILoaderProxy> || std::is_same_v<Engine, ICacheAccessCtrl> ||
                std::is_same_v<Engine, INetAccessCtrl>) {
    return PutLoaderSetting<setter>(chain, value);
  } else {
    if (!engine) return E_FAIL;
    return (engine.Get()->*setter)(value);
  }
}

// Calls `method` on the engine part with the arguments as they are.
template <class Engine, class... Params, class... Args>
HRESULT Forward(const com::ComPtr<Engine>& engine, HRESULT (Engine::*method)(Params...), Args... args) {
  if (!engine) return E_FAIL;
  // Params come from the method and Args from the caller, so an argument of another type converts
  // here as in a direct call.
  return (engine.Get()->*method)(args...);
}

// Both out VARIANTs are initialised; on S_OK they carry the two values.
HRESULT ConvertOut(HRESULT converted, LONG first, LONG second, VARIANT* first_out, VARIANT* second_out) {
  // Failures and other success codes alike become S_FALSE, with both VARIANTs left as the caller
  // initialised them. SUCCEEDED accepts S_FALSE, so callers have to compare with S_OK before
  // reading the values.
  if (converted != S_OK) return S_FALSE;
  first_out->vt = VT_I4;
  first_out->lVal = first;
  second_out->vt = VT_I4;
  second_out->lVal = second;
  return S_OK;
}

}  // namespace

MapWindow::MapWindow() : events_(static_cast<ITarkelMapWindow*>(this), DIID_ITarkelMapWindowEvents) {}

MapWindow::~MapWindow() { events_.UnadviseAll(); }

// Turns one row of the property table into a getter and a setter. `part` names an EngineChain
// member and `engine_property` the accessor on its interface, which may differ from the public
// `name`. `accepts` is called on the new value before ForwardPut runs, and its false becomes
// E_INVALIDARG.
#define ZN_MAP_WINDOW_DEFINE_PROPERTY(name, value_type, part, engine_property, accepts)                            \
  HRESULT MapWindow::get_##name(value_type* pVal) {                                                                \
    return ForwardGet(engine_.part, &PartOf<decltype(EngineChain::part)>::type::get_##engine_property, pVal);      \
  }                                                                                                                \
  HRESULT MapWindow::put_##name(value_type newVal) {                                                               \
    return ForwardPut<&PartOf<decltype(EngineChain::part)>::type::put_##engine_property>(&engine_, engine_.part,   \
                                                                                         newVal, accepts(newVal)); \
  }
ZN_MAP_WINDOW_PROPERTIES(ZN_MAP_WINDOW_DEFINE_PROPERTY)
#undef ZN_MAP_WINDOW_DEFINE_PROPERTY

HRESULT MapWindow::GetMapPoint(LONG pixelX, LONG pixelY, LONG lRealScale, VARIANT* plLongitude, VARIANT* plLatitude) {
  if (!plLongitude || !plLatitude) return E_POINTER;
  // Both are set to VT_EMPTY before the first S_FALSE return, so their type can be read after it.
  // VariantInit frees nothing, so a VARIANT passed in must not own a string or object.
  VariantInit(plLongitude);
  VariantInit(plLatitude);
  if (!engine_.plot) return S_FALSE;
  // The skin's body part is read afresh for each conversion, not cached, and tells the plot which
  // rectangle the pixels belong to.
  RECT body = BodyRect();
  LONG longitude = 0;
  LONG latitude = 0;
  const HRESULT hr = engine_.plot->GetMapPoint(&body, pixelX, pixelY, lRealScale, &longitude, &latitude);
  return ConvertOut(hr, longitude, latitude, plLongitude, plLatitude);
}

// The counterpart of GetMapPoint, with the same answers: E_POINTER for a NULL out pointer, and
// S_FALSE with two empty VARIANTs when the plot is missing or answers anything but S_OK.
HRESULT MapWindow::GetViewPoint(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT* pPixelX, VARIANT* pPixelY) {
  if (!pPixelX || !pPixelY) return E_POINTER;
  VariantInit(pPixelX);
  VariantInit(pPixelY);
  if (!engine_.plot) return S_FALSE;
  RECT body = BodyRect();
  LONG x = 0;
  LONG y = 0;
  const HRESULT hr = engine_.plot->GetViewPoint(&body, lLongitude, lLatitude, lRealScale, &x, &y);
  return ConvertOut(hr, x, y, pPixelX, pPixelY);
}

HRESULT MapWindow::HasScale(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT_BOOL* pbFound) {
  // Tested before Forward, so a NULL pointer gives E_POINTER even without a plot. When the plot is
  // missing, *pbFound is left unwritten.
  if (!pbFound) return E_POINTER;
  return Forward(engine_.plot, &IMapPlotCtrl::HasScale, lLongitude, lLatitude, lRealScale, pbFound);
}

// The mask is delivered through the OnCompleteScaleMask event, which is raised before this method
// returns, so a sink has to be connected beforehand. A failure raises no event and shows only in
// the HRESULT.
HRESULT MapWindow::RequestScaleMask(LONG lLongitude, LONG lLatitude) {
  ULONG mask = 0;
  const HRESULT hr = Forward(engine_.plot, &IMapPlotCtrl::FindScaleMask, lLongitude, lLatitude, &mask);
  if (SUCCEEDED(hr)) FireScaleMask(static_cast<LONG>(mask));
  return hr;
}

HRESULT MapWindow::ImportPalette(BSTR bstrFullPathName) {
  return Forward(engine_.vector, &IVectorAccessCtrl::ImportPalette, bstrFullPathName);
}

HRESULT MapWindow::ExportPalette(BSTR bstrFullPathName) {
  return Forward(engine_.vector, &IVectorAccessCtrl::ExportPalette, bstrFullPathName);
}

HRESULT MapWindow::RequestLandName(LONG, LONG, LONG) { return E_NOTIMPL; }

// The vector object hands out font objects, which answer IDispatch as
// IFontDisp; the interface passes them as IDispatch.
HRESULT MapWindow::GetNoteFont(LONG lIndex, IDispatch** ppFont) {
  if (!engine_.vector) return E_FAIL;
  // A NULL out pointer is passed down, so the caller gets the vector part's own answer for it.
  if (!ppFont) return engine_.vector->GetNoteFont(lIndex, nullptr);
  *ppFont = nullptr;
  com::ComPtr<IFont> font;
  const HRESULT hr = engine_.vector->GetNoteFont(lIndex, font.ReleaseAndGetAddressOf());
  // A success without a font keeps the engine's code, and *ppFont stays null.
  if (FAILED(hr) || !font) return hr;
  // QueryInterface adds the reference the caller will own; the local ComPtr drops its own on
  // return.
  const HRESULT queried = font->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(ppFont));
  return FAILED(queried) ? queried : hr;
}

HRESULT MapWindow::SetNoteFont(LONG lIndex, IDispatch* pFont) {
  if (!engine_.vector) return E_FAIL;
  com::ComPtr<IFont> font;
  // A null pFont is not refused: it reaches the vector part as a null IFont.
  if (pFont) {
    const HRESULT queried = pFont->QueryInterface(IFont::iid, reinterpret_cast<void**>(font.ReleaseAndGetAddressOf()));
    if (FAILED(queried)) return queried;
  }
  return engine_.vector->SetNoteFont(lIndex, font.Get());
}

HRESULT MapWindow::GetMarkVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) {
  return Forward(engine_.vector, &IVectorAccessCtrl::GetMarkVisibility, lIndex, pbFlag);
}

HRESULT MapWindow::SetMarkVisibility(LONG lIndex, VARIANT_BOOL bFlag) {
  return Forward(engine_.vector, &IVectorAccessCtrl::SetMarkVisibility, lIndex, bFlag);
}

HRESULT MapWindow::GetObjectVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) {
  return Forward(engine_.vector, &IVectorAccessCtrl::GetObjectVisibility, lIndex, pbFlag);
}

HRESULT MapWindow::SetObjectVisibility(LONG lIndex, VARIANT_BOOL bFlag) {
  return Forward(engine_.vector, &IVectorAccessCtrl::SetObjectVisibility, lIndex, bFlag);
}

HRESULT MapWindow::GetObjectColor(LONG lIndex, OLE_COLOR* pColor) {
  if (!pColor) return E_POINTER;
  return Forward(engine_.vector, &IVectorAccessCtrl::GetObjectColor, lIndex, pColor);
}

HRESULT MapWindow::SetObjectColor(LONG lIndex, OLE_COLOR Color) {
  return Forward(engine_.vector, &IVectorAccessCtrl::SetObjectColor, lIndex, Color);
}

HRESULT MapWindow::ContinueCaching() { return Forward(engine_.cache, &ICacheAccessCtrl::ContinueCaching); }

HRESULT MapWindow::GetMapRange(LONG*, LONG*, LONG*, LONG*) { return E_NOTIMPL; }

// Gives the same rectangle that GetMapPoint hands to the plot, so its corners can be fed back as
// pixel positions.
HRESULT MapWindow::GetViewRange(RECT* pRectView) {
  if (!pRectView) return E_POINTER;
  *pRectView = BodyRect();
  return S_OK;
}

HRESULT MapWindow::get_Print(IUnknown**) { return E_NOTIMPL; }

HRESULT MapWindow::GetLandName(BSTR*) { return E_NOTIMPL; }

// Subscribes to the site's two listener points, then picks up the skin. The listener points are
// required: a failure returns at once, and a subscription already made stays recorded for
// UnadviseFrame to end. The command interface and skin are optional, and their absence still gives
// S_OK.
HRESULT MapWindow::AttachFrame(IUnknown* site) {
  // A frame sited before without a detach in between hears from this window
  // no more.
  UnadviseFrame();
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(site);
  if (!container) return E_FAIL;
  // Naming one interface base settles which IUnknown is passed, as a class with several COM
  // interfaces must to avoid an ambiguous conversion.
  IUnknown* self = static_cast<ITarkelMapWindow*>(this);
  HRESULT hr = container->FindConnectionPoint(IApplicationListener::iid, application_point_.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = application_point_->Advise(self, &application_cookie_);
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(IWindowListener::iid, window_point_.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = window_point_->Advise(self, &window_cookie_);
  if (FAILED(hr)) return hr;

  command_ = com::QueryTo<IApplicationCommand>(site);
  com::ComPtr<IUnknown> skin;
  if (command_ && SUCCEEDED(command_->get_SkinManager(skin.ReleaseAndGetAddressOf())))
    skin_ = com::QueryTo<ITarkelSkin>(skin.Get());
  automation::Bstr id(parameters().skin_window_id);
  skin_window_.SetObjectID(id.Get());
  skin_window_.SetSkin(skin_.Get());
  return S_OK;
}

HRESULT MapWindow::DetachFrame() {
  // The skin window lets go of the skin first, before skin_ gives up this object's reference.
  skin_window_.SetSkin(nullptr);
  skin_ = nullptr;
  command_ = nullptr;
  UnadviseFrame();
  return S_OK;
}

// Point and cookie are tested together because AttachFrame can find a point and then fail to
// advise on it, leaving the cookie 0. Clearing both makes a second call do nothing.
void MapWindow::UnadviseFrame() {
  if (application_point_ && application_cookie_) application_point_->Unadvise(application_cookie_);
  if (window_point_ && window_cookie_) window_point_->Unadvise(window_cookie_);
  application_point_ = nullptr;
  window_point_ = nullptr;
  application_cookie_ = 0;
  window_cookie_ = 0;
}

void MapWindow::SetWindow(HWND window) {
  window_ = window;
  skin_window_.SetWindow(window);
}

// Offers the message to the skin, then to the control notifications, then to the system. The first
// to handle it ends the search, and `result` is used only after a handler returned true.
LRESULT MapWindow::DefaultProcessing(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (skin_window_.HandleMessage(message, wparam, lparam, &result)) return result;
  if (user::ReflectNotification(window_, message, wparam, lparam, &result)) return result;
  return DefWindowProcW(window_, message, wparam, lparam);
}

RECT MapWindow::BodyRect() {
  // Starts empty, so callers get a zero rectangle if GetPartRect writes nothing; its HRESULT is
  // not passed on.
  RECT body{};
  automation::Bstr part(parameters().body_part);
  skin_window_.GetPartRect(part.Get(), &body);
  return body;
}

bool MapWindow::SkinLoaded() {
  bool loaded = false;
  // A failed query counts as not loaded.
  return SUCCEEDED(skin_window_.IsLoaded(&loaded)) && loaded;
}

bool MapWindow::HandleHitTest(LPARAM lparam, bool dragging, bool maximized, HCURSOR body_cursor, LRESULT* result) {
  // Without a skin there are no parts to test against; false leaves the cursor and *result
  // untouched for the caller to handle.
  if (!SkinLoaded()) return false;
  // The halves are signed, since a monitor left of or above the primary one has negative screen
  // coordinates: a low word of 0xFFF6 is -10, not 65526.
  POINT point{static_cast<SHORT>(lparam & 0xFFFF), static_cast<SHORT>((lparam >> 16) & 0xFFFF)};
  // The point has to be in client coordinates before it is compared with the part rectangles.
  ScreenToClient(window_, &point);
  RECT bottom_right{};
  automation::Bstr corner(parameters().bottom_right_part);
  skin_window_.GetPartRect(corner.Get(), &bottom_right);
  const HitTest hit = ClassifyHit(point, BodyRect(), bottom_right, dragging, maximized);
  switch (hit.cursor) {
    case HitCursor::kUnchanged: break;
    case HitCursor::kBody: SetCursor(body_cursor); break;
    case HitCursor::kArrow: SetCursor(LoadCursorW(0, IDC_ARROW)); break;
    case HitCursor::kSizeNwse: SetCursor(LoadCursorW(0, IDC_SIZENWSE)); break;
  }
  *result = hit.code;
  return true;
}

void MapWindow::FireScaleMask(LONG mask) {
  events_.Fire([mask](IDispatch* sink) { ITarkelMapWindowEventsInvoker::OnCompleteScaleMask(sink, mask); });
}

}  // namespace map_window
