/*
 * Runs the sub map's window and ties it to the frame, the skin and the map engine. Notifications
 * create, show, hide and destroy the window, and WindowProc passes its messages to Handle, which
 * builds the engine on WM_CREATE and takes it down on WM_DESTROY. Position and scale broadcasts go
 * into the plot object, followed by a redraw. Mouse input goes through drag_glide_, whose requests
 * Apply carries out; a new centre is sent to the frame and not set in the plot here. Both window_
 * and engine_ can be empty between windows, so entry points test them before use.
 */
#include "sub_map_window.h"

#include "centre_mark.h"
#include "sub_map_geometry.h"

#include <interfaces/product_info.h>
#include <map_window/cursors.h>
#include <map_window/display_settings.h>
#include <map_window/server_settings.h>
#include <map_window/view_frame.h>

#include <automation/bstr.h>
#include <gdi/dc.h>
#include <gdi/icon.h>
#include <kernel/time.h>
#include <rpc/errors.h>
#include <user/controls.h>
#include <user/cursor.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/window.h>
#include <user/window_state.h>

namespace tarkel_sub_map {
namespace {

using automation::Bstr;
using automation::BstrView;

constexpr char16_t kWindowClass[] = u"ZnTarkelSubMapWindow";

// OnCreate, OnDestroy, OnShow and OnHide filter on this and answer S_OK for another window's
// identifier.
bool IsThisWindow(BSTR id) { return BstrView(id) == map_window::kSubMapWindow.window_id; }

const char16_t* RegisteredClass(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  // With CS_DBLCLKS the second press of a double click arrives as a message of its own, which
  // Handle has no case for, so it does not reach drag_glide_.Press.
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.hCursor = LoadCursorW(0, IDC_ARROW);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);  // fails only when it exists already
  return kWindowClass;
}

// The first number of the product's version, 0 without one.
int ProductMajorVersion(IApplicationCommand* command) {
  if (!command) return 0;
  com::ComPtr<IUnknown> info;
  if (FAILED(command->get_ProductInfo(info.ReleaseAndGetAddressOf()))) return 0;
  com::ComPtr<IZORProductInfo> product = com::QueryTo<IZORProductInfo>(info.Get());
  Bstr version;
  if (!product || FAILED(product->get_Version(version.ReleaseAndGetAddressOf()))) return 0;
  return map_window::ProductMajorVersion(version.View());
}

}  // namespace

TarkelSubMapWindow::TarkelSubMapWindow() { AddConnectionPoint(events_point()); }

TarkelSubMapWindow::~TarkelSubMapWindow() {
  // Normally the frame destroys the window first. Otherwise it goes here,
  // taken down by hand: its messages must no longer reach this object.
  if (HWND window = window_) {
    // Cleared first, so that what DestroyWindow sends goes to DefWindowProcW. Handle then gets no
    // WM_DESTROY, which is why the next calls do its work. A message that still found the object
    // would take a reference on it in WindowProc while it is being destroyed.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyChildControls();
    DestroyEngine();
    SetWindow(0);
    DestroyWindow(window);
  }
  // The icon outlives single windows: CreateEngine makes it once and later windows reuse it, so it
  // is released only here.
  if (centre_icon_) DestroyIcon(centre_icon_);
}

// The close button follows the frame's skin: it leaves the skin with the
// frame (the skin holds it while it is advised), and a frame that takes over
// while the window exists has the window show its skin.
HRESULT TarkelSubMapWindow::OnSiteChanged(IUnknown*, IUnknown* current) {
  if (!current) {
    if (close_button_) close_button_->SetSkin(nullptr);
    return DetachFrame();
  }
  // A failed attach returns before the button is given a skin or the window is laid out again.
  const HRESULT hr = AttachFrame(current);
  if (FAILED(hr)) return hr;
  CreateChildControls();
  if (window_) ShowNewSkin();
  return S_OK;
}

// The button's object is made once for the window's life and advised on the
// skin held now.
void TarkelSubMapWindow::CreateChildControls() {
  if (!close_button_) {
    close_button_ = com::Make<skin_window::SkinButton>();
    close_button_->SetObjectID(Bstr(map_window::kSubMapWindow.close_button_part).Get());
  }
  close_button_->SetSkin(skin());
}

// The window's size has not changed, so no WM_SIZE would come; the client size is packed the way
// that message packs it and handed to OnSize. Needs close_button_ set, which OnSiteChanged ensures
// by calling CreateChildControls first.
void TarkelSubMapWindow::ShowNewSkin() {
  skin_window_.OnImageChanged();
  close_button_->OnImageChanged();
  RECT client{};
  GetClientRect(window_, &client);
  OnSize(SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
}

// Leaves close_button_ null, which tells CreateEngine to make a new object for the next window. A
// second call does nothing.
void TarkelSubMapWindow::DestroyChildControls() {
  if (!close_button_) return;
  close_button_->SetSkin(nullptr);
  if (HWND button = close_button_->window()) DestroyWindow(button);
  close_button_ = nullptr;
}

HRESULT TarkelSubMapWindow::OnCreate(BSTR bstrID, UINT hWndParent) {
  if (!IsThisWindow(bstrID) || window_) return S_OK;
  // Set before creation so that the next OnShow places this window. The result of CreateWindowExW
  // is not needed: WM_NCCREATE stores the handle in window_ and WM_CREATE builds the engine before
  // the call returns.
  first_show_ = true;
  // The window procedure learns its object from the creation parameter.
  CreateWindowExW(0, RegisteredClass(&WindowProc), kWindowTitle, kWindowStyle, kFirstRect.left, kFirstRect.top,
                  kFirstRect.right - kFirstRect.left, kFirstRect.bottom - kFirstRect.top, static_cast<HWND>(hWndParent),
                  0, 0, this);
  return S_OK;
}

HRESULT TarkelSubMapWindow::OnDestroy(BSTR bstrID) {
  // window_ is reset by WM_NCDESTROY during this call, after which OnCreate can make a new window.
  if (IsThisWindow(bstrID) && window_) DestroyWindow(window_);
  return S_OK;
}

HRESULT TarkelSubMapWindow::OnShow(BSTR bstrID) {
  if (!IsThisWindow(bstrID) || !window_) return S_OK;
  // Placed once per created window, while still hidden, so that later shows keep the position the
  // user chose. The flag is cleared even when the main map could not be asked; the window then
  // stays where it was created.
  if (first_show_) {
    PlaceOverMainMap();
    first_show_ = false;
  }
  ShowWindow(window_, SW_SHOW);
  return S_OK;
}

HRESULT TarkelSubMapWindow::OnHide(BSTR bstrID) {
  if (IsThisWindow(bstrID) && window_) ShowWindow(window_, SW_HIDE);
  return S_OK;
}

void TarkelSubMapWindow::PlaceOverMainMap() {
  com::ComPtr<ITarkelMapWindow> main_map = MainMap();
  com::ComPtr<IWindowHandle> main_handle = com::QueryTo<IWindowHandle>(main_map.Get());
  RECT body{};
  LONG main_window = 0;
  if (!main_map || !main_handle || FAILED(main_map->GetViewRange(&body)) ||
      FAILED(main_handle->GetWindowHandle(&main_window)))
    return;
  POINT corner{body.left, body.top};
  // The map area is in the main window's client coordinates, so its corner is converted to the
  // screen before it is compared with the work area.
  if (!ClientToScreen(static_cast<HWND>(main_window), &corner)) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(window_, &placement)) return;
  // A minimized or hidden main map has its map area nowhere useful: the
  // window stays where the user can reach it.
  RECT work_area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  // A 250 by 250 window sent to (1800, 100) in a work area of 1920 by 1040 ends up at (1670, 100),
  // its right edge at 1920.
  placement.rcNormalPosition = PlaceAt(placement.rcNormalPosition, corner, work_area);
  SetWindowPlacement(window_, &placement);
}

// Also the way back for a drag: Apply asks the frame for a centre, and the map moves when the
// broadcast arrives here. Both coordinates are set before the single redraw.
HRESULT TarkelSubMapWindow::ChangedPosition(LONG lLongitude, LONG lLatitude) {
  if (!engine_.plot) return S_OK;
  engine_.plot->put_Longitude(lLongitude);
  engine_.plot->put_Latitude(lLatitude);
  Redraw();
  return S_OK;
}

HRESULT TarkelSubMapWindow::ChangedRealScale(LONG lRealScale) {
  if (!engine_.plot) return S_OK;
  // The plot is the only place the fitted scale is kept; PositionAt reads it back from there.
  engine_.plot->put_RealScale(SubMapRealScale(lRealScale));
  Redraw();
  return S_OK;
}

HRESULT TarkelSubMapWindow::ChangedDisp() {
  if (!engine_.plot) return S_OK;
  // The new settings reach the vector object before Reload, so that the reload does not run with
  // the old ones.
  ReadDisplaySettings();
  engine_.plot->Reload();
  Redraw();
  return S_OK;
}

HRESULT TarkelSubMapWindow::OnCompletedRivurudev(VARIANT_BOOL bLogin) {
  if (bLogin == VARIANT_TRUE) Redraw();
  return S_OK;
}

HRESULT TarkelSubMapWindow::GetWindowHandle(LONG* phWnd) {
  // Without a window the call still succeeds and returns 0, so the caller has to test the handle.
  if (!phWnd) return E_POINTER;
  *phWnd = static_cast<LONG>(window_);
  return S_OK;
}

// Draws on the device context that comes with the plot's event. The view frame is worked out from
// the two maps, so the range and scale arguments are not used; without a main map only the centre
// mark is drawn.
HRESULT TarkelSubMapWindow::OnPainting(LONG hdc, LONG, LONG, LONG, LONG, LONG) {
  const HDC dc = static_cast<HDC>(hdc);
  com::ComPtr<ITarkelMapWindow> main_map = MainMap();
  if (main_map) {
    if (const std::optional<RECT> frame = map_window::ViewFrameRect(
            main_map.Get(), static_cast<ITarkelMapWindow*>(this), map_window::FrameCentre::kAsShown))
      map_window::DrawViewFrame(dc, *frame);
  }
  if (center_mark_ && centre_icon_) {
    const RECT body = BodyRect();
    // For a body from 10 to 240 the centre is 10 + 230 / 2 = 125, and the 32-pixel icon starts at
    // 109.
    const int cx = body.left + (body.right - body.left) / 2;
    const int cy = body.top + (body.bottom - body.top) / 2;
    DrawIconEx(dc, cx - kCentreMarkSize / 2, cy - kCentreMarkSize / 2, centre_icon_, kCentreMarkSize, kCentreMarkSize,
               0, 0, DI_NORMAL);
  }
  return S_OK;
}

// Paired with OnEndScreen: the frame is told 1 here and 0 there.
HRESULT TarkelSubMapWindow::OnStartScreen() {
  if (com::ComPtr<IApplicationCommand> frame = SiteAs<IApplicationCommand>()) frame->ProcessRunning(1);
  return S_OK;
}

HRESULT TarkelSubMapWindow::OnEndScreen() {
  if (com::ComPtr<IApplicationCommand> frame = SiteAs<IApplicationCommand>()) frame->ProcessRunning(0);
  return S_OK;
}

LRESULT TarkelSubMapWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The pointer and window_ are set here so that WM_CREATE can already use both. Windows sends
  // WM_GETMINMAXINFO even earlier; it finds no object and gets the default answer.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TarkelSubMapWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->SetWindow(window);
  }
  auto* self = reinterpret_cast<TarkelSubMapWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  // The last message a window receives. Clearing both links here, and not in WM_DESTROY, keeps
  // window_ valid while the controls and the engine are taken down.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->SetWindow(0);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // The object outlives the message even when a handler lets go of it.
  com::ComPtr<TarkelSubMapWindow> hold(self);
  return self->Handle(message, wparam, lparam);
}

LRESULT TarkelSubMapWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // Worked out for every message but meaningful only for the mouse messages below, whose lparam
  // holds client coordinates.
  const POINT client{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_CREATE: CreateEngine(); return 0;
    case WM_DESTROY:
      DestroyChildControls();
      DestroyEngine();
      return 0;
    case WM_SIZE: OnSize(wparam, lparam); return 0;
    case WM_PAINT: OnPaint(); return 0;
    // Answered here even without a frame, because Windows' default handling of WM_CLOSE destroys
    // the window.
    case WM_CLOSE:
      if (com::ComPtr<IWindowCommand> frame = WindowCommand())
        frame->Hide(Bstr(map_window::kSubMapWindow.window_id).Get());
      return 0;
    case WM_COMMAND:
      // Posted, not sent, so that the button finishes handling its click before the window is
      // hidden.
      if (LOWORD(wparam) == map_window::kSubMapWindow.close_button) PostMessageW(window_, WM_CLOSE, 0, 0);
      return 0;
    // TRUE keeps Windows from putting the class arrow back, so a cursor set by Apply stays during
    // a drag.
    case WM_SETCURSOR: return TRUE;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
    case WM_SYSCOMMAND:
      if (OnSysCommand(wparam)) return 0;
      break;
    case WM_NCHITTEST: {
      LRESULT hit = 0;
      if (HandleHitTest(lparam, drag_glide_.dragging(), false,
                        map_window::MapCursor(map_window::kSubMapWindow.body_cursor), &hit))
        return hit;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: Apply(drag_glide_.Press(client, *this)); return 0;
    case WM_MOUSEMOVE: Apply(drag_glide_.Move(client, *this)); return 0;
    // The release and the glide's ticks are timed with the same clock, GetTickCount, so that their
    // times can be compared.
    case WM_LBUTTONUP:
      Apply(drag_glide_.Release(map_window::MouseButton::kLeft, client, GetTickCount(), *this));
      return 0;
    case WM_RBUTTONUP:
      Apply(drag_glide_.Release(map_window::MouseButton::kRight, client, GetTickCount(), *this));
      return 0;
    case WM_TIMER:
      if (wparam == map_window::kSubMapWindow.glide_timer) Apply(drag_glide_.Tick(GetTickCount()));
      return 0;
    default: break;
  }
  return DefaultProcessing(message, wparam, lparam);
}

void TarkelSubMapWindow::CreateEngine() {
  if (FAILED(map_window::CreateEngineObjects(&engine_))) return;
  // The connection brings the plot's events, OnPainting among them, to this object. The cookie is
  // needed to end it, and 0 means there is nothing to end.
  if (com::ComPtr<IConnectionPointContainer> points = com::QueryTo<IConnectionPointContainer>(engine_.plot.Get())) {
    com::ComPtr<IConnectionPoint> point;
    if (SUCCEEDED(points->FindConnectionPoint(IMapPlotCtrlEvents::iid, point.ReleaseAndGetAddressOf())))
      point->Advise(static_cast<IMapPlotCtrlEvents*>(this), &plot_events_cookie_);
  }
  map_window::ConnectEngineSites(engine_);

  const map_window::ServerSettings servers =
      map_window::ReadServerSettings(ProductMajorVersion(command()), map_window::PortSetting::kIgnored);
  engine_.vector->put_MapURL(Bstr(servers.map_url).Get());
  engine_.vector->put_ScaleURL(Bstr(servers.scale_url).Get());
  engine_.vector->put_DivisionURL(Bstr(servers.division_url).Get());
  engine_.vector->put_MapStyle(1);
  map_window::AttachLoaderParts(&engine_, map_window::NetSettingsSource::kLoaderObject);
  // The callback holds a bare this, so the watch must not outlive the object; the destructor takes
  // the engine down for a window that still exists.
  map_window::WatchLoader(&engine_, window_, [this] { OnLoaderLost(); });

  skin_window::RegisterSkinButtonClass(0);
  // The menu argument of a child window is its control identifier, the value WM_COMMAND compares.
  HWND button = CreateWindowExW(0, skin_window::kSkinButtonClass, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 16,
                                16, window_, static_cast<HMENU>(map_window::kSubMapWindow.close_button), 0, nullptr);
  // A window made again after the one before was destroyed needs the
  // button's object again.
  if (!close_button_) CreateChildControls();
  if (button) close_button_->Subclass(button);

  // Read before ReadDisplaySettings, which passes it on; ChangedDisp later uses the stored folder
  // again.
  palettes_folder_ = map_window::ReadPalettesFolder(command());
  if (!centre_icon_) centre_icon_ = CreateCentreMarkIcon();
  ReadDisplaySettings();
}

void TarkelSubMapWindow::ReadDisplaySettings() {
  const map_window::DisplaySettings settings = map_window::ReadDisplaySettings(command());
  // Kept here because OnPainting draws the mark itself; the settings as a whole go to the vector
  // object.
  center_mark_ = settings.center_mark;
  map_window::ApplyDisplaySettings(engine_.vector.Get(), palettes_folder_, settings);
}

// The main map gives the shared loader its settings: a new loader is taken
// once the main map's answers, so that this map's requests do not reach it
// before it has them.
void TarkelSubMapWindow::OnLoaderLost() {
  VARIANT_BOOL connect = VARIANT_FALSE;
  com::ComPtr<ITarkelMapWindow> main_map = MainMap();
  // The call only serves as a probe and its value is not used. RPC_E_DISCONNECTED means the main
  // map still holds the loader that has gone, so the watch tries again later. Any other result, or
  // no main map at all, leads straight to a new loader.
  if (main_map && main_map->get_NetworkConnect(&connect) == RPC_E_DISCONNECTED) {
    engine_.watch->RetryLater();
    return;
  }
  map_window::RenewLoader(&engine_, map_window::NetSettingsSource::kLoaderObject);
}

void TarkelSubMapWindow::DestroyEngine() {
  // The events are ended while the plot can still be reached, before the chain is taken down.
  // Resetting the cookie keeps a second call from ending them twice.
  if (plot_events_cookie_) {
    if (com::ComPtr<IConnectionPointContainer> points = com::QueryTo<IConnectionPointContainer>(engine_.plot.Get())) {
      com::ComPtr<IConnectionPoint> point;
      if (SUCCEEDED(points->FindConnectionPoint(IMapPlotCtrlEvents::iid, point.ReleaseAndGetAddressOf())))
        point->Unadvise(plot_events_cookie_);
    }
    plot_events_cookie_ = 0;
  }
  map_window::TearDownEngine(&engine_);
}

void TarkelSubMapWindow::OnSize(WPARAM kind, LPARAM size) {
  // A minimized window keeps the layout of its last real size.
  if (kind == SIZE_MINIMIZED) return;
  if (com::ComPtr<IApplicationCommand> frame = command()) {
    com::ComPtr<IUnknown> manager;
    frame->get_SkinManager(manager.ReleaseAndGetAddressOf());
    if (com::ComPtr<ITarkelSkin> skin = com::QueryTo<ITarkelSkin>(manager.Get())) {
      // The low word is the width and the high word the height: 0x00FA00FA lays the skin out at
      // 250 by 250.
      RECT client{0, 0, LOWORD(static_cast<uint64_t>(size)), HIWORD(static_cast<uint64_t>(size))};
      skin->Resize(Bstr(map_window::kSubMapWindow.skin_window_id).Get(), &client);
    }
  }
  RECT screen{};
  GetWindowRect(window_, &screen);
  InvalidateRect(0, &screen, FALSE);
}

void TarkelSubMapWindow::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  // The skin is painted first because Draw narrows the clipping to the map area, which would cut
  // the skin off.
  skin_window_.Paint(dc);
  if (engine_.plot) Draw(dc);
  EndPaint(window_, &paint);
}

// Paints the map at once without invalidating, so the skin around it is left alone. A hidden
// window is skipped, as showing it brings a WM_PAINT.
void TarkelSubMapWindow::Redraw() {
  if (!window_ || !IsWindowVisible(window_)) return;
  HDC dc = GetDC(window_);
  if (!dc) return;
  Draw(dc);
  ReleaseDC(window_, dc);
}

void TarkelSubMapWindow::Draw(HDC dc) {
  if (!engine_.plot) return;
  const RECT body = BodyRect();
  // The clipping is not undone here; both callers give the device context back right after.
  IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
  RECTL bounds{body.left, body.top, body.right, body.bottom};
  engine_.plot->MapDraw(static_cast<LONG>(window_), static_cast<LONG>(dc), &bounds);
}

void TarkelSubMapWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
  RECT now{};
  GetWindowRect(window_, &now);
  // Maximizing grows the window where it stands: from (16, 400) it reaches to (316, 700).
  info->ptMaxPosition = POINT{now.left, now.top};
  info->ptMaxSize = POINT{kMaxSize, kMaxSize};
  info->ptMinTrackSize = POINT{kMinTrackSize, kMinTrackSize};
  info->ptMaxTrackSize = POINT{kMaxSize, kMaxSize};
}

bool TarkelSubMapWindow::OnSysCommand(WPARAM command) {
  // Windows uses the low four bits of the command itself, so they are masked off: 0xF122 still
  // counts as SC_RESTORE, 0xF120.
  if ((command & 0xFFF0) != SC_RESTORE) return false;
  // Minimized on its own, the sub map comes back by itself; asking the frame
  // would restore every window, a maximized main map included.
  if (IsIconic(window_)) {
    ShowWindow(window_, SW_RESTORE);
  } else if (com::ComPtr<IWindowCommand> frame = WindowCommand()) {
    frame->Restore();
  }
  return true;
}

// The requests are independent of each other, and one that is not set leaves the capture, cursor,
// timer or centre as it is.
void TarkelSubMapWindow::Apply(const map_window::DragGlideRequests& requests) {
  if (requests.capture == map_window::CaptureRequest::kTake) {
    ReleaseCapture();
    SetCapture(window_);
  } else if (requests.capture == map_window::CaptureRequest::kRelease) {
    ReleaseCapture();
  }
  if (requests.cursor == map_window::CursorRequest::kGrab)
    SetCursor(map_window::MapCursor(map_window::kSubMapWindow.drag_cursor));
  else if (requests.cursor == map_window::CursorRequest::kArrow)
    SetCursor(LoadCursorW(0, IDC_ARROW));
  if (requests.glide_timer == map_window::TimerRequest::kStart)
    SetTimer(window_, map_window::kSubMapWindow.glide_timer, map_window::DragGlide::kGlideTickMs, nullptr);
  else if (requests.glide_timer == map_window::TimerRequest::kKill)
    KillTimer(window_, map_window::kSubMapWindow.glide_timer);
  // Done last, because the frame may call ChangedPosition before SetPosition returns; capture,
  // cursor and timer are settled by then.
  if (requests.set_position) {
    if (com::ComPtr<IApplicationCommand> frame = command())
      frame->SetPosition(requests.set_position->longitude, requests.set_position->latitude);
  }
}

map_window::MapPosition TarkelSubMapWindow::PositionAt(POINT client) {
  map_window::MapPosition position;
  if (!engine_.plot) return position;
  LONG scale = 0;
  engine_.plot->get_RealScale(&scale);
  RECT body = BodyRect();
  // The point is in client coordinates, so the map area is passed with it to relate the two. The
  // scale is the plot's own, not the main map's.
  engine_.plot->GetMapPoint(&body, client.x, client.y, scale, &position.longitude, &position.latitude);
  return position;
}

// Read from the plot, so a drag works from the centre the sub map itself holds. Without a plot the
// result is a default MapPosition.
map_window::MapPosition TarkelSubMapWindow::Centre() {
  map_window::MapPosition centre;
  if (!engine_.plot) return centre;
  engine_.plot->get_Longitude(&centre.longitude);
  engine_.plot->get_Latitude(&centre.latitude);
  return centre;
}

// Asked of the frame on each call, so no pointer to the main map is kept after it goes. The result
// is null without a frame or a main map, and callers test for that.
com::ComPtr<ITarkelMapWindow> TarkelSubMapWindow::MainMap() {
  com::ComPtr<IApplicationCommand> frame = command();
  com::ComPtr<IUnknown> main_map;
  if (!frame || FAILED(frame->get_TarkelMainMap(main_map.ReleaseAndGetAddressOf()))) return nullptr;
  return com::QueryTo<ITarkelMapWindow>(main_map.Get());
}

com::ComPtr<IWindowCommand> TarkelSubMapWindow::WindowCommand() { return SiteAs<IWindowCommand>(); }

}  // namespace tarkel_sub_map
