// The members of the overlay control that containers call: persistence,
// drawing, extent, site and class information.
#include "about_box.h"
#include "net_glyph_ctrl.h"
#include "placeholder.h"
#include "property_map.h"

#include <user/input.h>

namespace net_glyph {
namespace {

// Recompose on resize, cannot link inside, inside-out, activate when
// visible, set the client site first.
constexpr DWORD kMiscStatus = 131473;

}  // namespace

HRESULT NetGlyphCtrl::AboutBox() {
  RunAboutBox(GetActiveWindow());
  return S_OK;
}

// --- Persistence ---

bool NetGlyphCtrl::BeginPersistenceInit() {
  // InitNew and both Load methods pass through here, and the first to arrive wins; later ones
  // return E_UNEXPECTED. The flag is set before the work starts, so a Load that fails uses up the
  // chance too.
  if (persistence_initialised_) return false;
  persistence_initialised_ = true;
  return true;
}

HRESULT NetGlyphCtrl::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = CLSID_NetGlyphCtrl;
  return S_OK;
}

// S_OK means there are unsaved changes and S_FALSE that there are none. Both are success codes, so
// a caller has to compare with S_OK.
HRESULT NetGlyphCtrl::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT NetGlyphCtrl::InitNew() {
  if (!BeginPersistenceInit()) return E_UNEXPECTED;
  // The font goes through put_Font, which keeps a clone and notifies the property sinks; the other
  // defaults are written straight to the members. That is how reference_scale_ can become 0, a
  // value put_nScale refuses.
  put_Font(NewLabelFont().Get());
  label_color_ = 0xFFFFFF;
  label_bk_color_ = 0;
  line_color_ = 0x00FF00;
  label_point_ = 1;
  reference_scale_ = 0;
  width_ = 1;
  fill_color_ = 0xFFFFFF;
  fill_style_ = 1;
  draw_style_ = 0;
  x_offset_ = 0;
  y_offset_ = 0;
  // A new control counts as changed, so that a container asking IsDirty stores these defaults.
  dirty_ = true;
  return S_OK;
}

HRESULT NetGlyphCtrl::Load(IStream* pStm) {
  // Checked before BeginPersistenceInit, so that a call with a null stream does not use up the
  // single initialisation.
  if (!pStm) return E_POINTER;
  if (!BeginPersistenceInit()) return E_UNEXPECTED;
  const HRESULT hr = LoadPropertiesFromStream(static_cast<INetGlyphCtrl*>(this), pStm, &extent_);
  // Put methods raise dirty_ when they store a value, so it is cleared after the load and not
  // before.
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT NetGlyphCtrl::Save(IStream* pStm, BOOL fClearDirty) {
  const HRESULT hr = SavePropertiesToStream(static_cast<INetGlyphCtrl*>(this), extent_, pStm);
  // dirty_ stays set when writing failed, and also when the caller saves a copy and passes FALSE.
  if (SUCCEEDED(hr) && fClearDirty) dirty_ = false;
  return hr;
}

// The size of what Save would write now.
HRESULT NetGlyphCtrl::GetSizeMax(ULARGE_INTEGER* pCbSize) {
  if (!pCbSize) return E_POINTER;
  com::ComPtr<IStream> stream;
  HRESULT hr = ole::CreateMemoryStream(stream.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = SavePropertiesToStream(static_cast<INetGlyphCtrl*>(this), extent_, stream.Get());
  STATSTG stat{};
  // STATFLAG_NONAME leaves out the stream's name, which would otherwise be allocated and have to
  // be freed here.
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *pCbSize = stat.cbSize;
  return S_OK;
}

HRESULT NetGlyphCtrl::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) {
  if (!pPropBag) return E_POINTER;
  if (!BeginPersistenceInit()) return E_UNEXPECTED;
  const HRESULT hr = LoadPropertiesFromBag(static_cast<INetGlyphCtrl*>(this), pPropBag, pErrorLog, &extent_);
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT NetGlyphCtrl::Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL) {
  const HRESULT hr = SavePropertiesToBag(static_cast<INetGlyphCtrl*>(this), extent_, pPropBag);
  if (SUCCEEDED(hr) && fClearDirty) dirty_ = false;
  return hr;
}

// --- Drawing, extent and site ---

HRESULT NetGlyphCtrl::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw, LPCRECTL lprcBounds,
                           LPCRECTL, BOOL (*)(uint64_t), uint64_t) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!hdcDraw || !lprcBounds) return E_INVALIDARG;
  // The shapes and icons do not appear here; OnPainting and DrawArea paint them on the map's
  // device context.
  DrawPlaceholder(hdcDraw, *lprcBounds);
  return S_OK;
}

HRESULT NetGlyphCtrl::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, SIZEL* lpsizel) {
  return GetExtent(dwDrawAspect, lpsizel);
}

HRESULT NetGlyphCtrl::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_POINTER;
  // Setting the same size again leaves dirty_ alone. The extent is saved together with the
  // properties, so a real change has to mark the control.
  if (psizel->cx != extent_.cx || psizel->cy != extent_.cy) dirty_ = true;
  extent_ = *psizel;
  return S_OK;
}

HRESULT NetGlyphCtrl::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_POINTER;
  *psizel = extent_;
  return S_OK;
}

HRESULT NetGlyphCtrl::SetClientSite(IOleClientSite* pClientSite) {
  client_site_ = pClientSite;
  return S_OK;
}

HRESULT NetGlyphCtrl::GetClientSite(IOleClientSite** ppClientSite) {
  if (!ppClientSite) return E_POINTER;
  *ppClientSite = client_site_.Get();
  // The caller receives its own reference and has to release it. Without a site the result is
  // null, still with S_OK.
  if (*ppClientSite) (*ppClientSite)->AddRef();
  return S_OK;
}

HRESULT NetGlyphCtrl::GetUserClassID(CLSID* pClsid) { return GetClassID(pClsid); }

HRESULT NetGlyphCtrl::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = dwAspect == DVASPECT_CONTENT ? kMiscStatus : 0;
  return S_OK;
}

// --- Class information ---

// There are no type information objects on this platform; callers use the
// dispatch interface's names directly.
HRESULT NetGlyphCtrl::GetClassInfo(ITypeInfo** ppTI) { return NotImplemented(ppTI); }

HRESULT NetGlyphCtrl::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
  if (!pGUID) return E_POINTER;
  *pGUID = GUID_NULL;
  // The result already holds GUID_NULL here, so a refused kind leaves a defined value behind.
  if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *pGUID = DIID__INetGlyphCtrlEvents;
  return S_OK;
}

}  // namespace net_glyph
