// The HTML pane: a windowed control inside the function window that shows
// the function pages in a web view and bridges them to the application.
//
// Its pages see window.external (PageExternal): the frame's command object,
// and a slot for the page's listener object, whose methods named like the
// application broadcasts hear each broadcast the function window relays.
// Only pages under the installed Plugins folder and the pane's blank page
// get window.external; the pane shows no other page, and reading the
// temporary key or the stored password through it is refused. Pages handle
// the events of the search objects they make with attachEvent. The listener
// object goes when the next document starts, after it heard the
// OnShowFunctionWindow that replaced its page.
#pragma once

#include <TarkelHTMLCtrl/TarkelHTMLCtrl.h>
#include <interfaces/input_object.h>

#include <automation/dispatch.h>
#include <com/object.h>
#include <user/message.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "page_external.h"
#include "pane_view.h"

namespace tarkel_html {

// The pane's blank page: its address and its document.
std::u16string BlankPageUrl();
extern const char kBlankPage[];

class TarkelFunctionHTML
    : public com::Object<automation::DualImpl<ITarkelFunctionHTML>, automation::DualImpl<IApplicationListener>,
                         IOleInPlaceActiveObject, IHostedControl> {
 public:
  TarkelFunctionHTML();
  ~TarkelFunctionHTML() override;

  // ITarkelFunctionHTML
  HRESULT put_ParentUnknown(IUnknown* newVal) override;

  // IApplicationListener: each is passed to the page's listener object.
  HRESULT ChangedPosition(LONG lLongitude, LONG lLatitude) override;
  HRESULT ChangedRealScale(LONG lRealScale) override;
  HRESULT ChangedDisp() override;
  HRESULT OnRequestRivurudev(VARIANT_BOOL bLogin) override;
  HRESULT OnCompletedRivurudev(VARIANT_BOOL bLogin) override;
  // Also shows bstrID (VARIANT_TRUE) or the blank page; the navigation's
  // result.
  HRESULT OnShowFunctionWindow(BSTR bstrID, VARIANT_BOOL bOpen) override;
  HRESULT OnShowPrintDialog(VARIANT_BOOL bOpen) override;
  HRESULT OnShowSpot(IDispatch* lpDispSpots, VARIANT_BOOL bShowHide) override;
  HRESULT OnAddSpot(IDispatch* lpDispSpots) override;
  HRESULT OnRemoveSpot(IDispatch* lpDispSpots) override;
  HRESULT OnActionSpot(IDispatch* lpDispSpots, LONG eActionType) override;
  HRESULT OnAddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) override;
  HRESULT OnBackHistory() override;
  HRESULT OnForwardHistory() override;
  HRESULT OnUpdateHistory() override;
  HRESULT OnAddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) override;
  HRESULT OnRenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) override;
  HRESULT OnRemoveFavorite(BSTR bstrTitle) override;
  HRESULT OnUpdateFavorite() override;
  HRESULT OnNavigate(BSTR bstrCommand) override;
  // Passed on without the arguments, as the pages expect.
  HRESULT OnMoveMap(LONG lAngle, LONG lDistance, LONG lActionType) override;
  HRESULT OnProcessRunning(LONG lOnOff) override;

  // IOleWindow
  HRESULT GetWindow(LONG* phwnd) override;
  HRESULT ContextSensitiveHelp(LONG) override { return E_NOTIMPL; }
  // IOleInPlaceActiveObject: Backspace, Tab and the arrow keys go on to the
  // normal dispatch (S_FALSE); other messages are the view's to translate.
  HRESULT TranslateAccelerator(MSG* lpmsg) override;
  HRESULT OnFrameWindowActivate(LONG) override { return S_OK; }
  HRESULT OnDocWindowActivate(LONG) override { return S_OK; }
  HRESULT ResizeBorder(RECT*, IUnknown*, LONG) override { return S_OK; }
  HRESULT EnableModeless(LONG) override { return S_OK; }

  // IHostedControl
  HRESULT CreateControlWindow(LONG hWndParent, LONG nID, RECT* prcPos, LONG* phWnd) override;

  // The page's listener object, for tests.
  com::ComPtr<IDispatch> listener() const { return external_->listener(); }

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool CreateView();
  // Calls the listener object's method `name` with `args` (first argument
  // first); a missing method or a failing call is no matter.
  void Forward(const char16_t* name, std::initializer_list<VARIANT> args);

  HWND window_ = 0;
  com::ComPtr<PageExternal> external_;
  std::unique_ptr<PaneView> view_;
};

}  // namespace tarkel_html
