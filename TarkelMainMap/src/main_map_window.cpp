#include "main_map_window.h"

#include <interfaces/login.h>

#include <automation/bstr.h>
#include <automation/event_point.h>
#include <gdi/dc.h>
#include <ole/color.h>
#include <user/controls.h>
#include <user/cursor.h>
#include <user/geometry.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include <string_view>
#include <type_traits>

#include <location/fit_scale.h>

#include <map_window/server_settings.h>

#include <web_adapter/print_map_access.h>

#include "map_labels.h"

namespace tarkel_main_map {
namespace {

bool IsId(BSTR id, std::u16string_view name) { return automation::BstrView(id) == name; }

}  // namespace

namespace {

HINSTANCE OwnResources() {
  static const int anchor = 0;
  return ResourceModuleOf(&anchor);
}

}  // namespace

MainMapWindow::MainMapWindow() : MainMapWindow(OwnResources()) {}

MainMapWindow::MainMapWindow(HINSTANCE resources) : resources_(resources) { AddConnectionPoint(events_point()); }

MainMapWindow::~MainMapWindow() {
  if (window_) DestroyWindow(window_);
}

HRESULT MainMapWindow::QueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IDispatch && ppv) {
    *ppv = static_cast<ITarkelMapWindow*>(this);
    AddRef();
    return S_OK;
  }
  return Object::QueryInterface(riid, ppv);
}

// The frame as site: both listeners advised, its command interface and skin
// held, the window buttons' and labels' objects advised on that skin. A frame
// that takes over while the window exists has the window show its skin.
HRESULT MainMapWindow::OnSiteChanged(IUnknown*, IUnknown* current) {
  if (!current) {
    // The controls leave the skin with the frame (the skin holds each while
    // it is advised); while the window lives its buttons keep their objects.
    ForEachChildControl([](auto& control, const char16_t*) {
      if (control) control->SetSkin(nullptr);
    });
    return DetachFrame();
  }
  const HRESULT hr = AttachFrame(current);
  if (FAILED(hr)) return hr;
  CreateChildControls();
  if (window_) ShowNewSkin();
  return S_OK;
}

template <class Visit>
void MainMapWindow::ForEachChildControl(Visit visit) {
  visit(minimize_button_, u"MainWindow.Minimize");
  visit(close_button_, u"MainWindow.Close");
  visit(help_button_, u"MainWindow.Help");
  visit(maximize_button_, u"MainWindow.Maximize");
  visit(land_name_label_, u"MainWindow.LandNameText");
  visit(position_label_, u"MainWindow.LonLatText");
  visit(scale_label_, u"MainWindow.ScaleText");
}

// Each control is made once for the window's life and advised on the skin
// held now, leaving the one it had.
void MainMapWindow::CreateChildControls() {
  ForEachChildControl([&](auto& control, const char16_t* id) {
    if (!control) {
      control = com::Make<std::remove_pointer_t<decltype(control.Get())>>();
      control->SetObjectID(automation::Bstr(id).Get());
    }
    control->SetSkin(skin());
  });
}

// Each control leaves the skin, which holds it while it is advised, and a
// button's window goes with it.
void MainMapWindow::DestroyChildControls() {
  ForEachChildControl([](auto& control, const char16_t*) {
    if (!control) return;
    control->SetSkin(nullptr);
    if constexpr (requires { control->window(); }) {
      if (const HWND window = control->window()) DestroyWindow(window);
    }
    control.Reset();
  });
}

// The window's parts and controls read the skin now held and lay out at the
// window's size.
void MainMapWindow::ShowNewSkin() {
  skin_window_.OnImageChanged();
  ForEachChildControl([](auto& control, const char16_t*) { control->OnImageChanged(); });
  RECT client{};
  GetClientRect(window_, &client);
  OnSize(client.right, client.bottom);
}

// IApplicationListener

HRESULT MainMapWindow::ChangedPosition(LONG lLongitude, LONG lLatitude) {
  if (!HasMap()) return S_OK;
  engine_.plot->put_Longitude(lLongitude);
  engine_.plot->put_Latitude(lLatitude);
  Redraw();
  if (worker_) worker_->QueueRequest(lLongitude, lLatitude);
  return S_OK;
}

// A scale the map shows already ends a nested broadcast here. Any other is
// set and asked of the frame again, so that every listener ends with it.
HRESULT MainMapWindow::ChangedRealScale(LONG lRealScale) {
  if (!HasMap()) return S_OK;
  LONG current = 0;
  get_RealScale(&current);
  if (current == lRealScale) return S_OK;
  const LONG fitted = FittedScale(lRealScale);
  engine_.plot->put_RealScale(fitted);
  if (command()) command()->SetRealScale(fitted);
  Redraw();
  return S_OK;
}

HRESULT MainMapWindow::ChangedDisp() {
  if (!HasMap()) return S_OK;
  ApplyDisplaySettings();
  engine_.plot->Reload();
  Redraw();
  return S_OK;
}

HRESULT MainMapWindow::OnAddSpot(IDispatch* lpDispSpots) {
  if (!HasMap()) return S_OK;
  return spots_.Add(lpDispSpots);
}

HRESULT MainMapWindow::OnRemoveSpot(IDispatch* lpDispSpots) {
  if (!HasMap()) return S_OK;
  return spots_.Remove(lpDispSpots);
}

HRESULT MainMapWindow::OnMoveMap(LONG lAngle, LONG lDistance, LONG lActionType) {
  if (!HasMap()) return S_OK;
  input_.OnMoveMap(lAngle, lDistance, lActionType);
  return S_OK;
}

// A logout takes the map offline at once and forgets the credentials; a login
// gives the map requests their credentials and takes the map online once the
// map data update check has answered.
HRESULT MainMapWindow::OnCompletedRivurudev(VARIANT_BOOL bLogin) {
  if (!HasMap() || !engine_.loader) return S_OK;
  if (bLogin != VARIANT_TRUE) {
    SetNetworkConnect(VARIANT_FALSE);
    map_window::PutLoaderSetting<&INetAccessCtrl::put_UserName>(&engine_, nullptr);
    map_window::PutLoaderSetting<&INetAccessCtrl::put_Password>(&engine_, nullptr);
    return S_OK;
  }
  if (engine_.net) {
    automation::Bstr key;
    if (com::ComPtr<IZELRivurudev> login = Login()) login->get_TempKey(key.ReleaseAndGetAddressOf());
    map_window::PutLoaderSetting<&INetAccessCtrl::put_UserName>(&engine_, automation::Bstr(kNetworkUserName).Get());
    map_window::PutLoaderSetting<&INetAccessCtrl::put_Password>(&engine_, key.Get());
  }
  update_check_.Start(map_window::kBuiltInUpdateUrl);
  return S_OK;
}

void MainMapWindow::SetWholeUpdateDate(DATE date) {
  map_window::PutLoaderSetting<&ILoaderProxy::put_WholeUpdateDate>(&engine_, date);
}

void MainMapWindow::SetNetworkConnect(VARIANT_BOOL connect) {
  map_window::PutLoaderSetting<&ILoaderProxy::put_NetworkConnect>(&engine_, connect);
}

bool MainMapWindow::LoggedIn() {
  VARIANT_BOOL logged_in = VARIANT_FALSE;
  if (com::ComPtr<IZELRivurudev> login = Login()) login->get_bLoginStatus(&logged_in);
  return logged_in == VARIANT_TRUE;
}

void MainMapWindow::ReloadMap() {
  if (engine_.plot) engine_.plot->Reload();
}

void MainMapWindow::FireBeforeOverflow() {
  // The events interface is dispatch-only: its sinks are called as IDispatch.
  static_cast<automation::DispatchConnectionPoint*>(events_point())->Fire([](IDispatch* sink) {
    ITarkelMapWindowEventsInvoker::OnBeforeOverflow(sink);
  });
}

com::ComPtr<IZELRivurudev> MainMapWindow::Login() const {
  if (!command()) return {};
  com::ComPtr<IUnknown> login;
  command()->get_Rivurudev(login.GetAddressOf());
  return com::QueryTo<IZELRivurudev>(login.Get());
}

// IWindowListener

HRESULT MainMapWindow::OnCreate(BSTR bstrID, UINT hWndParent) {
  if (IsId(bstrID, parameters().window_id) && !window_) CreateMainWindow(static_cast<HWND>(hWndParent));
  return S_OK;
}

HRESULT MainMapWindow::OnDestroy(BSTR bstrID) {
  if (IsId(bstrID, parameters().window_id) && window_) DestroyWindow(window_);
  return S_OK;
}

HRESULT MainMapWindow::OnShow(BSTR bstrID) {
  if (IsId(bstrID, kSubMapId)) {
    Redraw();
  } else if (IsId(bstrID, parameters().window_id) && window_) {
    if (Maximized()) SetMaximizeCheck(true);
    ShowWindow(window_, SW_SHOW);
  }
  return S_OK;
}

HRESULT MainMapWindow::OnHide(BSTR bstrID) {
  if (IsId(bstrID, kSubMapId)) {
    Redraw();
  } else if (IsId(bstrID, parameters().window_id) && window_) {
    ShowWindow(window_, SW_HIDE);
  }
  return S_OK;
}

HRESULT MainMapWindow::OnMaximize() {
  if (!window_) return S_OK;
  SetMaximizeCheck(true);
  ShowWindow(window_, SW_SHOWMAXIMIZED);
  return S_OK;
}

HRESULT MainMapWindow::OnMinimize() {
  if (window_) ShowWindow(window_, SW_MINIMIZE);
  return S_OK;
}

HRESULT MainMapWindow::OnRestore() {
  if (!window_) return S_OK;
  if (Maximized()) SetMaximizeCheck(false);
  ShowWindow(window_, SW_RESTORE);
  return S_OK;
}

// Maximized also while hidden: the placement keeps the state to show in.
bool MainMapWindow::Maximized() const {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  return GetWindowPlacement(window_, &placement) && placement.showCmd == SW_SHOWMAXIMIZED;
}

void MainMapWindow::SetMaximizeCheck(bool checked) {
  if (maximize_button_ && maximize_button_->window())
    SendMessageW(maximize_button_->window(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

HRESULT MainMapWindow::GetWindowHandle(LONG* phWnd) {
  if (!phWnd) return E_POINTER;
  *phWnd = static_cast<LONG>(window_);
  return S_OK;
}

// IMapPlotCtrlEvents

HRESULT MainMapWindow::OnStartScreen() {
  if (command()) command()->ProcessRunning(1);
  return S_OK;
}

HRESULT MainMapWindow::OnEndScreen() {
  if (command()) command()->ProcessRunning(0);
  return S_OK;
}

// Input

LONG MainMapWindow::RealScale() {
  LONG scale = 0;
  if (engine_.plot) engine_.plot->get_RealScale(&scale);
  return scale;
}

POINT MainMapWindow::PixelAt(map_window::MapPosition position) {
  POINT pixel{};
  if (!engine_.plot) return pixel;
  RECT body = BodyRect();
  engine_.plot->GetViewPoint(&body, position.longitude, position.latitude, RealScale(), &pixel.x, &pixel.y);
  return pixel;
}

map_window::MapPosition MainMapWindow::PositionAt(POINT client) {
  map_window::MapPosition position;
  if (!engine_.plot) return position;
  RECT body = BodyRect();
  engine_.plot->GetMapPoint(&body, client.x, client.y, RealScale(), &position.longitude, &position.latitude);
  return position;
}

map_window::MapPosition MainMapWindow::Centre() {
  map_window::MapPosition centre;
  if (!engine_.plot) return centre;
  engine_.plot->get_Longitude(&centre.longitude);
  engine_.plot->get_Latitude(&centre.latitude);
  return centre;
}

void MainMapWindow::Clicked(map_window::MouseButton button, POINT client) {
  if (!adapter_ || !HasMap()) return;
  const map_window::MapPosition at = PositionAt(client);
  adapter_->RelayClick(button == map_window::MouseButton::kRight, client, at.longitude, at.latitude);
}

DWORD MainMapWindow::ScaleMask() {
  DWORD mask = location::kAllScales;
  const map_window::MapPosition centre = Centre();
  if (worker_) worker_->GetScaleMask(centre.longitude, centre.latitude, &mask);
  return mask;
}

LONG MainMapWindow::FittedScale(LONG wanted) { return location::FitRealScaleToMask(ScaleMask(), wanted, RealScale()); }

HRESULT MainMapWindow::GetLandName(BSTR* pbstrLandName) {
  if (!pbstrLandName) return E_POINTER;
  *pbstrLandName = nullptr;
  if (!HasMap() || !worker_) return automation::CopyTextOut(u"", pbstrLandName);
  const map_window::MapPosition centre = Centre();
  return worker_->WaitForLandName(centre.longitude, centre.latitude, pbstrLandName);
}

HRESULT MainMapWindow::GetMapRange(LONG* plLongitudeStart, LONG* plLatitudeStart, LONG* plLongitudeEnd,
                                   LONG* plLatitudeEnd) {
  if (!engine_.plot) return E_FAIL;
  // The plot control leaves its outputs alone when it cannot convert.
  for (LONG* out : {plLongitudeStart, plLatitudeStart, plLongitudeEnd, plLatitudeEnd})
    if (out) *out = 0;
  RECT body = BodyRect();
  const LONG scale = RealScale();
  engine_.plot->GetMapPoint(&body, body.left, body.bottom, scale, plLongitudeStart, plLatitudeStart);
  engine_.plot->GetMapPoint(&body, body.right, body.top, scale, plLongitudeEnd, plLatitudeEnd);
  return S_OK;
}

HRESULT MainMapWindow::get_Print(IUnknown** lpUnk) {
  if (!lpUnk) return E_POINTER;
  *lpUnk = nullptr;
  if (!engine_.loader) return E_FAIL;
  // What the print map takes from this window: the frame, the loader and
  // the server the window's map draws from.
  class Owner : public web_adapter::PrintMapOwner {
   public:
    Owner(IApplicationCommand* command, IUnknown* loader, IVectorAccessCtrl* map)
        : command_(command), loader_(loader), map_(map) {}
    IApplicationCommand* Command() override { return command_; }
    IUnknown* Loader() override { return loader_; }
    std::u16string MapUrl() override {
      automation::Bstr url;
      if (map_) map_->get_MapURL(url.ReleaseAndGetAddressOf());
      return std::u16string(url.View());
    }

   private:
    IApplicationCommand* command_;
    IUnknown* loader_;
    IVectorAccessCtrl* map_;
  };
  Owner owner(command(), engine_.loader.Get(), engine_.vector.Get());
  return web_adapter::CreatePrintMap(owner, lpUnk);
}

void MainMapWindow::OnLocationInfoChanged() {
  if (!HasMap()) return;
  const LONG fitted = FittedScale(0);
  if (fitted != RealScale()) {
    if (command()) command()->SetRealScale(fitted);
    Redraw();
  }
  for (const auto* label : {land_name_label_.Get(), scale_label_.Get(), position_label_.Get()}) {
    if (label) InvalidateRect(window_, &label->rect(), FALSE);
  }
}

// Drawing

void MainMapWindow::Redraw() {
  if (!HasMap()) return;
  const HDC dc = GetDC(window_);
  Draw(dc);
  ReleaseDC(window_, dc);
}

// The three labels, then the map clipped to the body; the plot control's
// painting events draw the overlays inside that clip.
void MainMapWindow::Draw(HDC dc) {
  if (!HasMap()) return;
  LONG longitude = 0, latitude = 0, real_scale = 0;
  engine_.plot->get_Longitude(&longitude);
  engine_.plot->get_Latitude(&latitude);
  engine_.plot->get_RealScale(&real_scale);

  automation::Bstr land_name;
  if (worker_) worker_->GetLandName(longitude, latitude, land_name.ReleaseAndGetAddressOf());
  if (land_name_label_) land_name_label_->Draw(dc, u"%s", {LandNameText(land_name.View())});
  if (scale_label_) scale_label_->Draw(dc, u"%s", {ScaleText(real_scale)});
  if (position_label_) position_label_->Draw(dc, u"%s %s", {LongitudeText(longitude), LatitudeText(latitude)});

  const RECT body = BodyRect();
  IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
  RECTL bounds{body.left, body.top, body.right, body.bottom};
  engine_.plot->MapDraw(static_cast<LONG>(window_), static_cast<LONG>(dc), &bounds);
}

}  // namespace tarkel_main_map
