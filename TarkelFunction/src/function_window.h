// The function window: a resizable skinned dialog owned by the main map whose
// body is the HTML pane, where the function pages appear. It hands every
// application broadcast on to the pane unchanged, then shows or hides itself
// on OnShowFunctionWindow; closing it only hides it and tells everyone the
// window closed. While it is active the frame offers it the key messages,
// which the pane translates first.
#pragma once

#include <TarkelFunction/TarkelFunction.h>
#include <interfaces/function_html.h>
#include <interfaces/input_object.h>
#include <skin_window/skin_button.h>
#include <skin_window/skin_window.h>

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/site.h>
#include <user/dialog.h>
#include <user/window_state.h>

#include <functional>

namespace tarkel_function {

inline constexpr char16_t kWindowId[] = u"TarkelFunction";
inline constexpr char16_t kWindowTitle[] = u"Velmora ZendraNet";
inline constexpr int kPaneId = 202;
inline constexpr int kCloseButtonId = 1000;
// The window's first place and size, and the smallest it may be made.
inline constexpr RECT kFirstRect{300, 400, 700, 730};
inline constexpr POINT kMinTrackSize{400, 330};
// The HTML pane's class, which the dialog hosts as its item.
inline constexpr CLSID kPaneClass{0x9768216F, 0xFC22, 0x4534, {0x87, 0x2D, 0x7D, 0xCF, 0x13, 0x51, 0x0F, 0xFA}};

// Makes the HTML pane; by default by its class identifier.
using PaneCreator = std::function<HRESULT(IUnknown** pane)>;
void SetPaneCreatorForTesting(PaneCreator creator);

class TarkelFunctionWindow
    : public com::Object<automation::DualImpl<IApplicationListener>, automation::DualImpl<IWindowListener>,
                         com::ObjectWithSiteImpl, automation::DualImpl<IWindowHandle>, IInputObject> {
 public:
  TarkelFunctionWindow();
  ~TarkelFunctionWindow() override;

  // IWindowListener, for the window identifier "TarkelFunction" only.
  HRESULT OnCreate(BSTR bstrID, UINT hWndParent) override;
  HRESULT OnDestroy(BSTR bstrID) override;
  HRESULT OnShow(BSTR bstrID) override;
  HRESULT OnHide(BSTR bstrID) override;
  HRESULT OnMove(BSTR, LONG, LONG) override { return S_OK; }
  HRESULT OnResize(BSTR, LONG, LONG) override { return S_OK; }
  HRESULT OnMaximize() override { return S_OK; }
  // Only while the window is shown.
  HRESULT OnMinimize() override;
  HRESULT OnRestore() override;

  // IApplicationListener: each is passed to the pane.
  HRESULT ChangedPosition(LONG lLongitude, LONG lLatitude) override;
  HRESULT ChangedRealScale(LONG lRealScale) override;
  HRESULT ChangedDisp() override;
  HRESULT OnRequestRivurudev(VARIANT_BOOL bLogin) override;
  HRESULT OnCompletedRivurudev(VARIANT_BOOL bLogin) override;
  // Then shows the window for VARIANT_TRUE and hides it otherwise.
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
  HRESULT OnMoveMap(LONG lAngle, LONG lDistance, LONG lActionType) override;
  HRESULT OnProcessRunning(LONG lOnOff) override;

  // IWindowHandle
  HRESULT GetWindowHandle(LONG* phWnd) override;

  // IInputObject
  HRESULT UIActivateIO(LONG, MSG*) override { return S_OK; }
  HRESULT HasFocusIO() override;
  // The pane's own key rules.
  HRESULT TranslateAcceleratorIO(MSG* pMsg) override;

  HWND window() const { return dialog_; }

 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  // The message's answer, or nothing for the default processing.
  std::optional<LRESULT> Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void OnInitDialog();
  void OnSize(WPARAM kind, LPARAM size);
  // Lays the skin out over the client rectangle and puts the pane on its body.
  void LayOut(RECT client);
  LRESULT OnHitTest(LPARAM screen_point);
  void OnClose();
  bool CreatePane();
  void Unadvise();
  // The pane's IApplicationListener, while the window exists.
  template <class F>
  HRESULT Relay(F&& call) {
    if (pane_listener_) call(pane_listener_.Get());
    return S_OK;
  }

  skin_window::SkinWindow skin_;
  com::ComPtr<skin_window::SkinButton> close_button_;
  HWND dialog_ = 0;
  com::ComPtr<IWindowCommand> window_command_;
  com::ComPtr<IApplicationCommand> command_;
  com::ComPtr<ITarkelSkin> skin_manager_;
  com::ComPtr<IConnectionPoint> application_point_, window_point_;
  DWORD application_cookie_ = 0, window_cookie_ = 0;
  com::ComPtr<IApplicationListener> pane_listener_;
};

}  // namespace tarkel_function
