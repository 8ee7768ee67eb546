// What a container sees of the overlay control without activating it: its
// picture, extent and hit area, its data sinks (it renders no data formats),
// QuickActivate, its property pages (none) and its class information.
#include "net_glyph_ctrl.h"
#include "placeholder.h"

#include <user/geometry.h>

namespace net_glyph {

// --- Picture and view sink ---

HRESULT NetGlyphCtrl::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw, LPCRECTL lprcBounds,
                           LPCRECTL, BOOL (*)(uint64_t), uint64_t) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!hdcDraw || !lprcBounds) return E_INVALIDARG;
  DrawPlaceholder(hdcDraw, *lprcBounds);
  return S_OK;
}

HRESULT NetGlyphCtrl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** ppColorSet) {
  if (ppColorSet) *ppColorSet = nullptr;
  return E_NOTIMPL;
}
HRESULT NetGlyphCtrl::Freeze(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::Unfreeze(DWORD) { return E_NOTIMPL; }

HRESULT NetGlyphCtrl::SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) {
  view_sink_ = pAdvSink;
  view_aspects_ = aspects;
  view_advf_ = advf;
  return S_OK;
}

HRESULT NetGlyphCtrl::GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) {
  if (pAspects) *pAspects = view_aspects_;
  if (pAdvf) *pAdvf = view_advf_;
  if (ppAdvSink) {
    *ppAdvSink = view_sink_.Get();
    if (*ppAdvSink) (*ppAdvSink)->AddRef();
  }
  return S_OK;
}

void NetGlyphCtrl::FireViewChange() {
  if (in_place_active_) {
    if (in_place_site_) in_place_site_->InvalidateRect(nullptr, TRUE);
  } else if (view_sink_) {
    view_sink_->OnViewChange(DVASPECT_CONTENT, -1);
  }
}

HRESULT NetGlyphCtrl::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, SIZEL* lpsizel) {
  return GetExtent(dwDrawAspect, lpsizel);
}

// --- Shape and hit area: the whole rectangle, drawn opaque ---

HRESULT NetGlyphCtrl::GetRect(DWORD, RECTL*) { return E_NOTIMPL; }

HRESULT NetGlyphCtrl::GetViewStatus(DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
  return S_OK;
}

HRESULT NetGlyphCtrl::QueryHitPoint(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc, LONG, DWORD* pHitResult) {
  if (!pRectBounds || !pHitResult) return E_POINTER;
  if (dwAspect != DVASPECT_CONTENT) return E_FAIL;
  *pHitResult = PtInRect(pRectBounds, ptlLoc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

HRESULT NetGlyphCtrl::QueryHitRect(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT pRectLoc, LONG, DWORD* pHitResult) {
  if (!pRectBounds || !pRectLoc || !pHitResult) return E_POINTER;
  if (dwAspect != DVASPECT_CONTENT) return E_FAIL;
  RECT common{};
  *pHitResult = IntersectRect(&common, pRectBounds, pRectLoc) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

// The natural size is the size a new control has; only the content mode has
// one.
HRESULT NetGlyphCtrl::GetNaturalExtent(DWORD dwAspect, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO* pExtentInfo,
                                       SIZEL* pSizel) {
  if (!pExtentInfo || !pSizel) return E_POINTER;
  if (dwAspect != DVASPECT_CONTENT || pExtentInfo->dwExtentMode != DVEXTENT_CONTENT) return E_FAIL;
  *pSizel = kDefaultExtent;
  return S_OK;
}

// --- Data: no formats, change notification only ---

HRESULT NetGlyphCtrl::GetData(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }
HRESULT NetGlyphCtrl::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::QueryGetData(FORMATETC*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::EnumFormatEtc(DWORD, IEnumFORMATETC** ppenumFormatEtc) {
  if (ppenumFormatEtc) *ppenumFormatEtc = nullptr;
  return E_NOTIMPL;
}

HRESULT NetGlyphCtrl::DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) {
  if (!data_advise_) return E_OUTOFMEMORY;
  return data_advise_->Advise(static_cast<IDataObject*>(this), pformatetc, advf, pAdvSink, pdwConnection);
}
HRESULT NetGlyphCtrl::DUnadvise(DWORD dwConnection) {
  return data_advise_ ? data_advise_->Unadvise(dwConnection) : OLE_E_NOCONNECTION;
}
HRESULT NetGlyphCtrl::EnumDAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (!ppenumAdvise) return E_POINTER;
  *ppenumAdvise = nullptr;
  return data_advise_ ? data_advise_->EnumAdvise(ppenumAdvise) : E_OUTOFMEMORY;
}

void NetGlyphCtrl::SendOnDataChange() {
  if (data_advise_) data_advise_->SendOnDataChange(static_cast<IDataObject*>(this), 0, 0);
}

// --- QuickActivate ---

// Takes the container's site and sinks in one call (the view sink, the
// property sink and the event sink, each when given) and answers the
// control's misc and view status and the cookies of its advises.
HRESULT NetGlyphCtrl::QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) {
  if (!pQaContainer || !pQaControl) return E_POINTER;
  if (pQaContainer->cbSize < sizeof(QACONTAINER) || pQaControl->cbSize < sizeof(QACONTROL)) return E_INVALIDARG;
  *pQaControl = QACONTROL{};
  pQaControl->cbSize = sizeof(QACONTROL);
  SetClientSite(pQaContainer->pClientSite);
  if (pQaContainer->pAdviseSink) SetAdvise(DVASPECT_CONTENT, 0, pQaContainer->pAdviseSink);
  if (pQaContainer->pPropertyNotifySink)
    property_notify_.Advise(pQaContainer->pPropertyNotifySink, &pQaControl->dwPropNotifyCookie);
  if (pQaContainer->pUnkEventSink) events_.Advise(pQaContainer->pUnkEventSink, &pQaControl->dwEventCookie);
  GetViewStatus(&pQaControl->dwViewStatus);
  GetMiscStatus(DVASPECT_CONTENT, &pQaControl->dwMiscStatus);
  return S_OK;
}

HRESULT NetGlyphCtrl::SetContentExtent(SIZEL* pSizel) { return SetExtent(DVASPECT_CONTENT, pSizel); }
HRESULT NetGlyphCtrl::GetContentExtent(SIZEL* pSizel) { return GetExtent(DVASPECT_CONTENT, pSizel); }

// --- Property pages and class information ---

// The control has no property pages.
HRESULT NetGlyphCtrl::GetPages(CAUUID* pPages) {
  if (!pPages) return E_POINTER;
  *pPages = CAUUID{0, nullptr};
  return S_OK;
}

// There are no type information objects on this platform; callers use the
// dispatch interface's names directly.
HRESULT NetGlyphCtrl::GetClassInfo(ITypeInfo** ppTI) {
  if (ppTI) *ppTI = nullptr;
  return E_NOTIMPL;
}

HRESULT NetGlyphCtrl::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
  if (!pGUID) return E_POINTER;
  *pGUID = GUID_NULL;
  if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *pGUID = DIID__INetGlyphCtrlEvents;
  return S_OK;
}

}  // namespace net_glyph
