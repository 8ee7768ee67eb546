// The controller window: the small skinned panel beside the main map with
// the direction buttons, Home, zoom out and in with the scale slider and the
// scale picture between them, the online switch, the buttons that open the
// sub map, the print dialog and the four function pages, and Quit.
//
// The frame creates it, gives itself as the site and drives its window as
// "TarkelControler"; the panel drives the application only through the
// frame's commands, and follows the frame's broadcasts (scale, login,
// printing, loading, the other windows hiding).
#pragma once

#include "controler_tooltip.h"
#include "direction_button.h"
#include "online_switch.h"

#include <TarkelControler/TarkelControler.h>
#include <frame_listener/application_listener.h>
#include <frame_listener/window_listener.h>
#include <skin_window/skin_button.h>
#include <skin_window/skin_picture_list.h>
#include <skin_window/skin_slider.h>
#include <skin_window/skin_window.h>

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/site.h>
#include <user/dialog.h>

#include <optional>
#include <utility>
#include <vector>

namespace tarkel_controler {

inline constexpr char16_t kWindowId[] = u"TarkelControler";
// Where the panel first appears, relative to the screen; the frame then
// applies the stored placement.
inline constexpr POINT kFirstPosition{8, 8};

class TarkelControlerWindow
    : public com::Object<frame_listener::ApplicationListenerImpl, frame_listener::WindowListenerImpl,
                         com::ObjectWithSiteImpl, automation::DualImpl<IWindowHandle>> {
 public:
  TarkelControlerWindow();
  ~TarkelControlerWindow() override;

  // IWindowListener: "TarkelControler" is this panel; the hiding of
  // "TarkelFunction" and "TarkelSubMap" clears their buttons.
  HRESULT OnCreate(BSTR bstrID, UINT hWndParent) override;
  HRESULT OnDestroy(BSTR bstrID) override;
  HRESULT OnShow(BSTR bstrID) override;
  HRESULT OnHide(BSTR bstrID) override;
  HRESULT OnMove(BSTR, LONG, LONG) override { return S_OK; }
  HRESULT OnResize(BSTR, LONG, LONG) override { return S_OK; }
  HRESULT OnMaximize() override { return S_OK; }
  HRESULT OnMinimize() override;
  HRESULT OnRestore() override;

  // IApplicationListener
  HRESULT ChangedPosition(LONG, LONG) override { return S_OK; }
  HRESULT ChangedRealScale(LONG lRealScale) override;
  HRESULT ChangedDisp() override { return S_OK; }
  HRESULT OnRequestRivurudev(VARIANT_BOOL) override { return S_OK; }
  HRESULT OnCompletedRivurudev(VARIANT_BOOL bLogin) override;
  HRESULT OnShowFunctionWindow(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnShowPrintDialog(VARIANT_BOOL bOpen) override;
  HRESULT OnShowSpot(IDispatch*, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnAddSpot(IDispatch*) override { return S_OK; }
  HRESULT OnRemoveSpot(IDispatch*) override { return S_OK; }
  HRESULT OnActionSpot(IDispatch*, LONG) override { return S_OK; }
  HRESULT OnAddHistory(LONG, LONG, LONG, BSTR) override { return S_OK; }
  HRESULT OnBackHistory() override { return S_OK; }
  HRESULT OnForwardHistory() override { return S_OK; }
  HRESULT OnUpdateHistory() override { return S_OK; }
  HRESULT OnAddFavorite(LONG, LONG, LONG, BSTR) override { return S_OK; }
  HRESULT OnRenameFavorite(BSTR, BSTR) override { return S_OK; }
  HRESULT OnRemoveFavorite(BSTR) override { return S_OK; }
  HRESULT OnUpdateFavorite() override { return S_OK; }
  HRESULT OnNavigate(BSTR) override { return S_OK; }
  HRESULT OnProcessRunning(LONG lOnOff) override;

  // IWindowHandle: the dialog, 0 before it is made.
  HRESULT GetWindowHandle(LONG* phWnd) override;

  HWND dialog() const { return dialog_; }
  const SkinOnlineSwitch& online_switch() const { return online_switch_; }
  int busy_count() const { return busy_count_; }
  HWND tooltip_window() const { return tooltip_.window(); }

 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  // True when the message was handled, with its answer in `result`.
  bool Handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

  HRESULT Advise(IUnknown* site);
  void Unadvise();
  void CreateControls(IUnknown* skin);
  void LeaveSkin();
  void InitDialog();
  void OnShowWindow(LPARAM status);
  bool OnCommand(int id);
  void OnSlider(WORD code, WORD position);
  void GoHome();
  void ZoomBy(bool in);
  void SwitchOnline(int id);
  void OpenPage(int id);
  // Quits the application, holding this object alive meanwhile.
  void QuitApplication();

  void CheckButton(int id, bool checked);
  bool IsChecked(int id) const;
  void ShowScalePicture(LONG real_scale);
  void SetSliderStep(int step);
  // The frame's login status; false without one.
  bool LoginStatus() const;
  // The main map's scale; nullopt without one.
  std::optional<LONG> MainMapScale() const;
  void CheckLogin(bool online);

  com::ComPtr<IWindowCommand> WindowCommand() const { return SiteAs<IWindowCommand>(); }

  HWND dialog_ = 0;
  com::ComPtr<IApplicationCommand> command_;
  com::ComPtr<ITarkelSkin> skin_;
  com::ComPtr<IConnectionPoint> application_point_, window_point_;
  DWORD application_cookie_ = 0, window_cookie_ = 0;

  skin_window::SkinWindow skin_window_;
  std::vector<std::pair<int, com::ComPtr<DirectionButton>>> direction_buttons_;
  // The push buttons, check buttons, slider and scale picture by their ids.
  std::vector<std::pair<int, com::ComPtr<skin_window::SkinControl>>> controls_;
  com::ComPtr<skin_window::SkinSlider> slider_;
  com::ComPtr<skin_window::SkinPictureList> scale_picture_;
  SkinOnlineSwitch online_switch_;
  ControlerToolTip tooltip_;

  bool logged_in_ = false;
  int busy_count_ = 0;
};

}  // namespace tarkel_controler
