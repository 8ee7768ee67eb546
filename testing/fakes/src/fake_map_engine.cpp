/*
 * Stands in for the map engine's controls in tests. The parts write their calls into one shared
 * log, each line led by the part's name, so a test can check the order of calls across parts. What
 * a call returns is mostly the part's configurable result, and values are stored or handed out
 * only when that result is a success. FakeMapEngine builds the parts and joins the cache and net
 * parts to the loader. FakeEngineClasses then registers COM class objects that return these very
 * parts, so code that creates the engine by CLSID gets the fakes for as long as the registration
 * object lives.
 */
#include <zn_fakes/fake_map_engine.h>

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <FenricMapCtrl/FenricMapCtrl.h>
#include <FenricVectorCtrl/FenricVectorCtrl.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/class_factory.h>
#include <kernel/codepage.h>

#include <functional>

namespace zn_fakes {
namespace {

std::string ArgText(LONG v) { return std::to_string(v); }
std::string ArgText(ULONG v) { return std::to_string(v); }
std::string ArgText(SHORT v) { return std::to_string(v); }
std::string ArgText(double v) { return std::to_string(v); }
std::string ArgText(BSTR v) { return "\"" + kernel::Utf16ToUtf8Lossy(automation::BstrView(v)) + "\""; }
std::string ArgText(IUnknown* v) { return v ? "object" : "null"; }
// Takes the typed output pointers, whose targets are not worth logging before the call has filled
// them. An interface pointer other than IUnknown* would land here as well and read as "out", which
// is why SetNoteFont casts its font first.
template <class T>
std::string ArgText(T* out) {
  return out ? "out" : "null";
}

}  // namespace

// Logs the call, for example plot.MapDraw(...), and returns the part's configured result. Logging
// does not depend on that result, so calls set up to fail still show in the log.
template <class... Args>
HRESULT FakeEnginePart::Record(const char* method, const Args&... args) {
  std::string call = name_ + "." + method + "(";
  [[maybe_unused]] const char* separator = "";
  ((call += separator, call += ArgText(args), separator = ", "), ...);
  log_->calls.push_back(call + ")");
  return result;
}

// The stored value changes only on success, so after a simulated failure the matching getter still
// gives the old value.
template <class T>
HRESULT FakeEnginePart::Put(const char* method, T* store, T value) {
  const HRESULT hr = Record(method, value);
  if (SUCCEEDED(hr)) *store = value;
  return hr;
}

// A null output pointer is logged as null and otherwise tolerated: the configured result is
// returned without a write.
template <class T>
HRESULT FakeEnginePart::Get(const char* method, const T& value, T* out) {
  const HRESULT hr = Record(method, out);
  if (SUCCEEDED(hr) && out) *out = value;
  return hr;
}

HRESULT FakeEnginePart::GetText(const char* method, const std::u16string& value, BSTR* out) {
  const HRESULT hr = Record(method, out);
  // From here the result of the copy is the answer, so a failed copy reaches the caller even
  // though the part was set to succeed.
  if (SUCCEEDED(hr) && out) return automation::CopyTextOut(value, out);
  return hr;
}

HRESULT FakeEnginePart::PutText(const char* method, std::u16string* store, BSTR value) {
  const HRESULT hr = Record(method, value);
  if (SUCCEEDED(hr)) *store = automation::BstrView(value);
  return hr;
}

FakeMapPlotCtrl::FakeMapPlotCtrl(std::shared_ptr<EngineCallLog> log) : FakeEnginePart("plot", std::move(log)) {
  AddConnectionPoint(&events_);
}

// The bounds are logged by value, because the rectangle belongs to the caller and may change after
// the call; without one the line ends in null.
HRESULT FakeMapPlotCtrl::MapDraw(LONG hWnd, LONG hdc, RECTL* prcBounds) {
  if (!prcBounds) return Record("MapDraw", hWnd, hdc, prcBounds);
  return Record("MapDraw", hWnd, hdc, prcBounds->left, prcBounds->top, prcBounds->right, prcBounds->bottom);
}

// Takes the next scripted result off the front of the queue, and S_OK once it is empty. With
// E_FAIL alone in the queue, the first conversion fails and later ones succeed. Both conversion
// directions draw from the same queue, so the order of calls decides which one gets which result.
HRESULT FakeMapPlotCtrl::NextConversionResult() {
  if (conversion_results.empty()) return S_OK;
  const HRESULT hr = conversion_results.front();
  conversion_results.erase(conversion_results.begin());
  return hr;
}

HRESULT FakeMapPlotCtrl::GetMapPoint(RECT* pRect, LONG pixelX, LONG pixelY, LONG lRealScale, LONG* plLongitude,
                                     LONG* plLatitude) {
  // The configured result is dropped here, since the conversions follow their own queue of
  // results. A scripted S_FALSE also returns early and leaves the outputs unwritten.
  Record("GetMapPoint", pixelX, pixelY, lRealScale);
  const HRESULT hr = NextConversionResult();
  if (hr != S_OK || !pRect || !plLongitude || !plLatitude) return hr;
  const LONG units = real_scale / 100;
  // The middle of the rectangle stands for the current map position. The half is rounded down: a
  // left edge of 10 and a right edge of 21 give 15.
  const LONG cx = pRect->left + (pRect->right - pRect->left) / 2;
  const LONG cy = pRect->top + (pRect->bottom - pRect->top) / 2;
  *plLongitude = longitude + (pixelX - cx) * units;
  *plLatitude = latitude - (pixelY - cy) * units;
  return S_OK;
}

// With a rectangle of 200 by 100 at the origin and a scale of 5000, one pixel is 50 units and the
// centre is (100, 50). A point 500 units east and 500 north of the map position lands on (110,
// 40); y shrinks northwards because pixel rows count downwards. The division drops remainders, so
// a point 49 units off the centre still maps to the centre pixel.
HRESULT FakeMapPlotCtrl::GetViewPoint(RECT* pRect, LONG lLongitude, LONG lLatitude, LONG lRealScale, LONG* pPixelX,
                                      LONG* pPixelY) {
  Record("GetViewPoint", lLongitude, lLatitude, lRealScale);
  const HRESULT hr = NextConversionResult();
  if (hr != S_OK || !pRect || !pPixelX || !pPixelY) return hr;
  const LONG units = lRealScale / 100;
  // A scale below 100 gives zero units per pixel, and the divisions below would then divide by
  // zero.
  if (units <= 0) return E_INVALIDARG;
  const LONG cx = pRect->left + (pRect->right - pRect->left) / 2;
  const LONG cy = pRect->top + (pRect->bottom - pRect->top) / 2;
  *pPixelX = cx + (lLongitude - longitude) / units;
  *pPixelY = cy - (lLatitude - latitude) / units;
  return S_OK;
}

HRESULT FakeMapPlotCtrl::HasScale(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT_BOOL* pbFound) {
  const HRESULT hr = Record("HasScale", lLongitude, lLatitude, lRealScale, pbFound);
  if (SUCCEEDED(hr) && pbFound) *pbFound = VARIANT_TRUE;
  return hr;
}

HRESULT FakeMapPlotCtrl::FindScaleMask(LONG lLongitude, LONG lLatitude, ULONG* pdwScaleMask) {
  const HRESULT hr = Record("FindScaleMask", lLongitude, lLatitude);
  if (SUCCEEDED(hr) && pdwScaleMask) *pdwScaleMask = scale_mask;
  return hr;
}

// The event goes straight to the connected sinks without a log line. The four arguments after the
// device context are sent as 0, so a sink cannot draw conclusions from them.
void FakeMapPlotCtrl::FireOnPainting(HDC dc) {
  events_.Fire([&](IMapPlotCtrlEvents* sink) { sink->OnPainting(static_cast<LONG>(dc), 0, 0, 0, 0, real_scale); });
}

void FakeMapPlotCtrl::FireOnStartScreen() {
  events_.Fire([](IMapPlotCtrlEvents* sink) { sink->OnStartScreen(); });
}

void FakeMapPlotCtrl::FireOnEndScreen() {
  events_.Fire([](IMapPlotCtrlEvents* sink) { sink->OnEndScreen(); });
}

// The configured result is ignored, so setting a site works even on a part told to fail. Clearing
// the site is logged as plot.SetSite(null).
HRESULT FakeMapPlotCtrl::OnSiteChanged(IUnknown*, IUnknown* current) {
  Record("SetSite", current);
  return S_OK;
}

// The callback is neither kept nor called, so no answer ever comes from here; a test that needs
// one has to deliver it itself.
HRESULT FakeVectorAccessCtrl::RequestLandName(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                                              IVectorAccessCtrlCallback*) {
  return Record("RequestLandName", lRequestID, lLongitude, lLatitude);
}

HRESULT FakeVectorAccessCtrl::GetNoteFont(LONG lIndex, IFont** ppFont) {
  const HRESULT hr = Record("GetNoteFont", lIndex, ppFont);
  if (FAILED(hr) || !ppFont) return hr;
  com::ComPtr<IFont>& font = fonts_[lIndex];
  // The default font is made on first request and kept under its index, so later calls return the
  // same object and changes made to it persist.
  if (!font) OleCreateFontIndirect(nullptr, IFont::iid, font.ReleaseAndGetVoidAddress());
  return font.CopyTo(ppFont);
}

HRESULT FakeVectorAccessCtrl::SetNoteFont(LONG lIndex, IFont* pFont) {
  const HRESULT hr = Record("SetNoteFont", lIndex, static_cast<IUnknown*>(pFont));
  if (SUCCEEDED(hr)) fonts_[lIndex] = pFont;
  return hr;
}

HRESULT FakeVectorAccessCtrl::GetMarkVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) {
  const HRESULT hr = Record("GetMarkVisibility", lIndex, pbFlag);
  // Looking the index up first matters: reading a missing map entry would insert a zero, which is
  // VARIANT_FALSE, whereas an index never set has to count as visible.
  if (SUCCEEDED(hr) && pbFlag) *pbFlag = mark_visibility_.count(lIndex) ? mark_visibility_[lIndex] : VARIANT_TRUE;
  return hr;
}

HRESULT FakeVectorAccessCtrl::SetMarkVisibility(LONG lIndex, VARIANT_BOOL bFlag) {
  const HRESULT hr = Record("SetMarkVisibility", lIndex, bFlag);
  if (SUCCEEDED(hr)) mark_visibility_[lIndex] = bFlag;
  return hr;
}

HRESULT FakeVectorAccessCtrl::GetObjectVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) {
  const HRESULT hr = Record("GetObjectVisibility", lIndex, pbFlag);
  if (SUCCEEDED(hr) && pbFlag) *pbFlag = object_visibility_.count(lIndex) ? object_visibility_[lIndex] : VARIANT_TRUE;
  return hr;
}

HRESULT FakeVectorAccessCtrl::SetObjectVisibility(LONG lIndex, VARIANT_BOOL bFlag) {
  const HRESULT hr = Record("SetObjectVisibility", lIndex, bFlag);
  if (SUCCEEDED(hr)) object_visibility_[lIndex] = bFlag;
  return hr;
}

HRESULT FakeVectorAccessCtrl::GetObjectColor(LONG lIndex, OLE_COLOR* pColor) {
  const HRESULT hr = Record("GetObjectColor", lIndex, pColor);
  if (SUCCEEDED(hr) && pColor) *pColor = object_colors_.count(lIndex) ? object_colors_[lIndex] : 0;
  return hr;
}

HRESULT FakeVectorAccessCtrl::SetObjectColor(LONG lIndex, OLE_COLOR Color) {
  // As a ULONG the colour is logged unsigned, so 0x80000005 appears as 2147483653.
  const HRESULT hr = Record("SetObjectColor", lIndex, ULONG{Color});
  if (SUCCEEDED(hr)) object_colors_[lIndex] = Color;
  return hr;
}

HRESULT FakeVectorAccessCtrl::OnSiteChanged(IUnknown*, IUnknown* current) {
  Record("SetSite", current);
  return S_OK;
}

FakeCacheAccessCtrl::FakeCacheAccessCtrl(std::shared_ptr<EngineCallLog> log) : FakeEnginePart("cache", std::move(log)) {
  AddConnectionPoint(&events_);
}

// Behaves as a cache that never has the entry: both outputs are cleared first, and even a
// successful configured result turns into E_FAIL.
HRESULT FakeCacheAccessCtrl::Read(BSTR bstrURL, IMemoryBlockObject** lpHeader, IMemoryBlockObject** lpBody) {
  if (lpHeader) *lpHeader = nullptr;
  if (lpBody) *lpBody = nullptr;
  const HRESULT hr = Record("Read", bstrURL);
  return FAILED(hr) ? hr : E_FAIL;
}

// Reports the requested size back as the result, as if the reduction had met its target exactly.
HRESULT FakeCacheAccessCtrl::Reduce(LONG lDataSize, VARIANT_BOOL bOptimize, LONG* pVal) {
  const HRESULT hr = Record("Reduce", lDataSize, bOptimize);
  if (SUCCEEDED(hr) && pVal) *pVal = lDataSize;
  return hr;
}

FakeLoaderProxy::FakeLoaderProxy(std::shared_ptr<EngineCallLog> log, com::ComPtr<FakeCacheAccessCtrl> cache,
                                 com::ComPtr<FakeNetAccessCtrl> net)
    : FakeEnginePart("loader", std::move(log)), cache_(std::move(cache)), net_(std::move(net)) {}

// The call is logged and the pointer checked before the configured result counts, so a null
// pointer gives E_POINTER even on a part set to fail. The requested interface identifier is not
// logged.
HRESULT FakeLoaderProxy::GetINetSite(REFIID riid, void** ppvSite) {
  const HRESULT hr = Record("GetINetSite", ppvSite);
  if (!ppvSite) return E_POINTER;
  *ppvSite = nullptr;
  return FAILED(hr) ? hr : net_.CopyTo(riid, ppvSite);
}

HRESULT FakeLoaderProxy::GetCacheSite(REFIID riid, void** ppvSite) {
  const HRESULT hr = Record("GetCacheSite", ppvSite);
  if (!ppvSite) return E_POINTER;
  *ppvSite = nullptr;
  return FAILED(hr) ? hr : cache_.CopyTo(riid, ppvSite);
}

// Members are initialised in the order the class declares them, not in the order of this list. The
// log has to be declared before the parts, and cache and net before the loader, which would
// otherwise receive empty pointers.
FakeMapEngine::FakeMapEngine()
    : log(std::make_shared<EngineCallLog>()),
      plot(com::Make<FakeMapPlotCtrl>(log)),
      vector(com::Make<FakeVectorAccessCtrl>(log)),
      cache(com::Make<FakeCacheAccessCtrl>(log)),
      net(com::Make<FakeNetAccessCtrl>(log)),
      loader(com::Make<FakeLoaderProxy>(log, cache, net)) {}

// A class object handing out one existing object, or failing with `failure`.
class FixedObjectFactory : public com::ClassFactoryBase {
 public:
  // The factory keeps a reference of its own, so the object stays alive while the factory does.
  explicit FixedObjectFactory(IUnknown* object) : object_(object) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (FAILED(failure)) return failure;
    // Every creation returns the same object, so state left by one user is seen by the next. The
    // query adds the reference that the caller releases.
    return object_->QueryInterface(riid, ppv);
  }
  // Only failure codes take effect; a success code such as S_FALSE lets creation go ahead.
  HRESULT failure = S_OK;

 private:
  com::ComPtr<IUnknown> object_;
};

// Ties a class identifier to its factory, for changing the failure later, and to the cookie COM
// needs to revoke it.
struct FakeEngineClasses::Registration {
  CLSID clsid;
  com::ComPtr<FixedObjectFactory> factory;
  DWORD cookie = 0;
};

FakeEngineClasses::FakeEngineClasses(FakeMapEngine* engine) {
  // Cache and net have no entry here because they are reached through the loader. The casts choose
  // one interface as the way to IUnknown.
  const std::pair<const CLSID*, IUnknown*> classes[] = {
      {&CLSID_MapPlotCtrl, static_cast<IMapPlotCtrl*>(engine->plot.Get())},
      {&CLSID_VectorAccessCtrl, static_cast<IVectorAccessCtrl*>(engine->vector.Get())},
      {&CLSID_LoaderProxy, static_cast<ILoaderProxy*>(engine->loader.Get())}};
  for (const auto& [clsid, object] : classes) {
    auto registration = std::make_unique<Registration>();
    registration->clsid = *clsid;
    registration->factory = com::Make<FixedObjectFactory>(object);
    // With REGCLS_MULTIPLEUSE a single registration serves any number of creations; the cookie it
    // fills in is what the destructor hands back.
    CoRegisterClassObject(*clsid, static_cast<IClassFactory*>(registration->factory.Get()), CLSCTX_ALL,
                          REGCLS_MULTIPLEUSE, &registration->cookie);
    registrations_.push_back(std::move(registration));
  }
}

// After this, new creations no longer find the fakes, while objects already handed out live on
// through their own references.
FakeEngineClasses::~FakeEngineClasses() {
  for (const auto& registration : registrations_) CoRevokeClassObject(registration->cookie);
}

// Affects later creations only, and passing S_OK lifts the failure again. An identifier that was
// not registered here changes nothing.
void FakeEngineClasses::FailCreation(REFCLSID clsid, HRESULT hr) {
  for (const auto& registration : registrations_)
    if (registration->clsid == clsid) registration->factory->failure = hr;
}

}  // namespace zn_fakes
