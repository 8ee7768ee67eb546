// In-place activation of the overlay control, which has no window of its
// own: it activates only through a client site that hosts windowless
// objects and lets it, and it handles no window messages and no keys. Also
// the control calls a container makes: ambient changes and frozen events.
#include "net_glyph_ctrl.h"

namespace net_glyph {

HRESULT NetGlyphCtrl::InPlaceActivate(LONG verb) {
  if (!client_site_) return S_OK;
  if (!in_place_site_) {
    com::ComPtr<IOleInPlaceSiteWindowless> site = com::QueryTo<IOleInPlaceSiteWindowless>(client_site_.Get());
    if (!site || site->CanWindowlessActivate() != S_OK) return E_FAIL;
    in_place_site_ = site;
  }
  if (!in_place_active_) {
    BOOL no_redraw = FALSE;
    const HRESULT hr = in_place_site_->OnInPlaceActivateEx(&no_redraw, ACTIVATE_WINDOWLESS);
    if (FAILED(hr)) return hr;
    in_place_active_ = true;
  }
  com::ComPtr<IOleInPlaceFrame> frame;
  com::ComPtr<IOleInPlaceUIWindow> document;
  RECT position{}, clip{};
  GetWindowContext(&frame, &document, &position, &clip);
  if (verb == OLEIVERB_UIACTIVATE && !ui_active_) {
    ui_active_ = true;
    const HRESULT hr = in_place_site_->OnUIActivate();
    if (FAILED(hr)) {
      ui_active_ = false;
      return hr;
    }
    in_place_site_->SetFocus(TRUE);
    for (IOleInPlaceUIWindow* window : {static_cast<IOleInPlaceUIWindow*>(frame.Get()), document.Get()}) {
      if (!window) continue;
      window->SetActiveObject(this, nullptr);
      window->SetBorderSpace(nullptr);
    }
  }
  client_site_->ShowObject();
  return S_OK;
}

void NetGlyphCtrl::GetWindowContext(com::ComPtr<IOleInPlaceFrame>* frame, com::ComPtr<IOleInPlaceUIWindow>* document,
                                    RECT* position, RECT* clip) {
  HWND parent = 0;
  if (in_place_site_->GetWindow(&parent) != S_OK) return;
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof(info);
  if (SUCCEEDED(in_place_site_->GetWindowContext(frame->ReleaseAndGetAddressOf(), document->ReleaseAndGetAddressOf(),
                                                 position, clip, &info)))
    SetObjectRects(position, clip);
}

HRESULT NetGlyphCtrl::InPlaceDeactivate() {
  if (!in_place_active_) return S_OK;
  UIDeactivate();
  in_place_active_ = false;
  in_place_site_->OnInPlaceDeactivateEx(TRUE);
  return S_OK;
}

HRESULT NetGlyphCtrl::UIDeactivate() {
  if (!ui_active_) return S_OK;
  ui_active_ = false;
  com::ComPtr<IOleInPlaceFrame> frame;
  com::ComPtr<IOleInPlaceUIWindow> document;
  RECT position{}, clip{};
  GetWindowContext(&frame, &document, &position, &clip);
  if (document) document->SetActiveObject(nullptr, nullptr);
  if (frame) frame->SetActiveObject(nullptr, nullptr);
  in_place_site_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT NetGlyphCtrl::SetObjectRects(LPCRECT lprcPosRect, LPCRECT) {
  if (!lprcPosRect) return E_POINTER;
  position_ = *lprcPosRect;
  return S_OK;
}

// No window: IOleWindow has nothing to give.
HRESULT NetGlyphCtrl::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = 0;
  return E_FAIL;
}
HRESULT NetGlyphCtrl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::ReactivateAndUndo() { return E_NOTIMPL; }

// The container handles every message itself.
HRESULT NetGlyphCtrl::OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* plResult) {
  if (!plResult) return E_POINTER;
  *plResult = 0;
  return S_FALSE;
}
HRESULT NetGlyphCtrl::GetDropTarget(IDropTarget** ppDropTarget) {
  if (ppDropTarget) *ppDropTarget = nullptr;
  return E_NOTIMPL;
}

HRESULT NetGlyphCtrl::TranslateAccelerator(MSG*) { return S_FALSE; }
HRESULT NetGlyphCtrl::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT NetGlyphCtrl::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT NetGlyphCtrl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
HRESULT NetGlyphCtrl::EnableModeless(BOOL) { return S_OK; }

// The control has no mnemonics and uses no ambient property.
HRESULT NetGlyphCtrl::GetControlInfo(CONTROLINFO*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::OnMnemonic(MSG*) { return E_NOTIMPL; }
HRESULT NetGlyphCtrl::OnAmbientPropertyChange(DISPID) { return S_OK; }

// Freezes nest; an unfreeze without a freeze changes nothing.
HRESULT NetGlyphCtrl::FreezeEvents(BOOL bFreeze) {
  if (bFreeze)
    ++freeze_count_;
  else if (freeze_count_ > 0)
    --freeze_count_;
  return S_OK;
}

}  // namespace net_glyph
