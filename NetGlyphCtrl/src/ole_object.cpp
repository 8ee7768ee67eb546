// The overlay control as an embedded object: its client site, verbs,
// extent, user type, misc status and the sinks told when it is saved or
// closed.
#include "net_glyph_ctrl.h"

#include <automation/variant.h>

namespace net_glyph {
namespace {

// Recompose on resize, cannot link inside, inside-out, activate when
// visible, set the client site first.
constexpr DWORD kMiscStatus = 131473;

}  // namespace

HRESULT NetGlyphCtrl::SetClientSite(IOleClientSite* pClientSite) {
  client_site_ = pClientSite;
  return S_OK;
}

HRESULT NetGlyphCtrl::GetClientSite(IOleClientSite** ppClientSite) {
  if (!ppClientSite) return E_POINTER;
  *ppClientSite = client_site_.Get();
  if (*ppClientSite) (*ppClientSite)->AddRef();
  return S_OK;
}

HRESULT NetGlyphCtrl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// Leaves in-place activation, saves through the site when asked to and there
// is something to save (a control asks no one, so a prompting close saves as
// well), lets go of the site's activation and the view sink, and tells the
// state sinks that it closed.
HRESULT NetGlyphCtrl::Close(DWORD dwSaveOption) {
  InPlaceDeactivate();
  if (dirty_ && dwSaveOption != OLECLOSE_NOSAVE && client_site_ && SUCCEEDED(client_site_->SaveObject()) && ole_advise_)
    ole_advise_->SendOnSave();
  in_place_site_ = nullptr;
  view_sink_ = nullptr;
  if (ole_advise_) ole_advise_->SendOnClose();
  return S_OK;
}

HRESULT NetGlyphCtrl::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}
HRESULT NetGlyphCtrl::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::GetClipboardData(DWORD, IDataObject** ppDataObject) {
  if (ppDataObject) *ppDataObject = nullptr;
  return E_NOTIMPL;
}

// The primary verb activates in place, except in a container's design mode,
// where it would show the property pages: there is no property frame on this
// platform. Showing and activating verbs activate in place, and the
// UI-activating one goes on to UI activation. A positive verb the control
// does not know runs the primary one and says so.
HRESULT NetGlyphCtrl::DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                             LPCRECT lprcPosRect) {
  switch (iVerb) {
    case OLEIVERB_PRIMARY: return InDesignMode() ? E_NOTIMPL : InPlaceActivate(OLEIVERB_INPLACEACTIVATE);
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: return InPlaceActivate(iVerb);
    case OLEIVERB_HIDE: return UIDeactivate();
    case OLEIVERB_OPEN:
    case OLEIVERB_DISCARDUNDOSTATE: return S_OK;
    default: break;
  }
  if (iVerb < 0) return E_NOTIMPL;
  const HRESULT hr = DoVerb(OLEIVERB_PRIMARY, lpmsg, pActiveSite, lindex, hwndParent, lprcPosRect);
  return SUCCEEDED(hr) ? OLEOBJ_S_INVALIDVERB : hr;
}

bool NetGlyphCtrl::InDesignMode() {
  const com::ComPtr<IDispatch> ambient = com::QueryTo<IDispatch>(client_site_.Get());
  if (!ambient) return false;
  DISPPARAMS none{};
  VARIANT mode;
  VariantInit(&mode);
  const bool design = SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_USERMODE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                                &mode, nullptr, nullptr)) &&
                      mode.vt == VT_BOOL && !mode.boolVal;
  VariantClear(&mode);
  return design;
}

// The class registers no verbs.
HRESULT NetGlyphCtrl::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
  if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
  return OLEOBJ_E_NOVERBS;
}

HRESULT NetGlyphCtrl::Update() { return S_OK; }
HRESULT NetGlyphCtrl::IsUpToDate() { return S_OK; }

HRESULT NetGlyphCtrl::GetUserClassID(CLSID* pClsid) { return GetClassID(pClsid); }

HRESULT NetGlyphCtrl::GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) {
  if (!pszUserType) return E_POINTER;
  return OleRegGetUserType(CLSID_NetGlyphCtrl, dwFormOfType, pszUserType);
}

// A new size is saved with the control, and, as the control recomposes on
// resize, sent to the data and view sinks.
HRESULT NetGlyphCtrl::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_POINTER;
  if (psizel->cx == extent_.cx && psizel->cy == extent_.cy) return S_OK;
  extent_ = *psizel;
  dirty_ = true;
  SendOnDataChange();
  FireViewChange();
  return S_OK;
}

HRESULT NetGlyphCtrl::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_POINTER;
  *psizel = extent_;
  return S_OK;
}

HRESULT NetGlyphCtrl::Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) {
  if (!ole_advise_) return E_OUTOFMEMORY;
  return ole_advise_->Advise(pAdvSink, pdwConnection);
}
HRESULT NetGlyphCtrl::Unadvise(DWORD dwConnection) {
  return ole_advise_ ? ole_advise_->Unadvise(dwConnection) : OLE_E_NOCONNECTION;
}
HRESULT NetGlyphCtrl::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (!ppenumAdvise) return E_POINTER;
  *ppenumAdvise = nullptr;
  return ole_advise_ ? ole_advise_->EnumAdvise(ppenumAdvise) : E_OUTOFMEMORY;
}

HRESULT NetGlyphCtrl::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = dwAspect == DVASPECT_CONTENT ? kMiscStatus : 0;
  return S_OK;
}

HRESULT NetGlyphCtrl::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

}  // namespace net_glyph
