// The main map window itself: its class, its creation and its message map.
#include <automation/bstr.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <ole/color.h>
#include <shell/open_url.h>
#include <user/controls.h>
#include <user/cursor.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include <kernel/codepage.h>
#include <map_window/cursors.h>
#include <map_window/server_settings.h>

#include "main_map_window.h"

namespace tarkel_main_map {
namespace {

// The skin draws the frame when it is loaded: no caption then.
constexpr DWORD kSkinnedStyle = WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Registers the window class once per process; later calls find it there.
void RegisterWindowClass(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  if (GetClassInfoExW(0, kWindowClass, &window_class)) return;
  COLORREF window_colour = 0xFFFFFF;
  OleTranslateColor(0x80000000 | COLOR_WINDOW, 0, &window_colour);
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.hCursor = LoadCursorW(0, IDC_ARROW);
  window_class.hbrBackground = CreateSolidBrush(window_colour);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
}

std::string Utf8(std::u16string_view text) { return kernel::Utf16ToUtf8Lossy(text); }

}  // namespace

void MainMapWindow::CreateMainWindow(HWND parent) {
  RegisterWindowClass(&WindowProc);
  bool skinned = false;
  skin_window_.IsLoaded(&skinned);
  const RECT& r = kFirstRect;
  // WM_CREATE builds the engine before the window is handed back.
  if (!CreateWindowExW(0, kWindowClass, kWindowTitle, skinned ? kSkinnedStyle : WS_OVERLAPPEDWINDOW, r.left, r.top,
                       r.right - r.left, r.bottom - r.top, parent, 0, 0, this))
    return;
  // The map area as the layout at creation gave it: the overlay control
  // converts through the adapter within it.
  RECT body = BodyRect();
  if (adapter_) adapter_->SetViewRect(&body);
  // The window's icon in the small and the big size.
  small_icon_ = map_window::IconResource(resources_, kWindowIcon, GetSystemMetrics(SM_CXSMICON));
  big_icon_ = map_window::IconResource(resources_, kWindowIcon, GetSystemMetrics(SM_CXICON));
  if (small_icon_.get()) SendMessageW(window_, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(small_icon_.get()));
  if (big_icon_.get()) SendMessageW(window_, WM_SETICON, ICON_BIG, static_cast<LPARAM>(big_icon_.get()));
}

LRESULT MainMapWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainMapWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
    self->skin_window_.SetWindow(window);
  }
  auto* self = reinterpret_cast<MainMapWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = 0;
    self->skin_window_.SetWindow(0);
    return DefWindowProcW(window, message, wparam, lparam);
  }
  LRESULT result = 0;
  if (self->ProcessWindowMessage(message, wparam, lparam, &result)) return result;
  // The window buttons draw themselves when their notifications come back.
  if (user::ReflectNotification(window, message, wparam, lparam, &result)) return result;
  if (self->skin_window_.HandleMessage(message, wparam, lparam, &result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

bool MainMapWindow::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_CREATE:
      // The creation's result is not looked at: the window lives on without
      // (part of) its map.
      CreateEngine();
      input_.Attach();
      return true;
    case WM_DESTROY: OnWindowDestroy(); return true;
    case WM_MOVE:
    case WM_SETCURSOR:
    case WM_MBUTTONDOWN: return true;
    case WM_SIZE: OnSize(LOWORD(lparam), HIWORD(lparam)); return true;
    case WM_PAINT: OnPaint(); return true;
    case WM_CLOSE:
      if (command()) command()->Quit();
      return true;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id < kMaximizeButton || id > kHelpButton) return false;
      OnButton(id);
      return true;
    }
    case WM_MAP_SETREALSCALE:
      if (command()) command()->SetRealScale(static_cast<LONG>(wparam));
      return true;
    case WM_MAP_REDRAW: Redraw(); return true;
    case WM_MAP_UPDATECHECKED: update_check_.OnChecked(wparam); return true;
    case WM_NCHITTEST:
      return HandleHitTest(lparam, input_.Tracking(), Maximized(), map_window::MapCursor(parameters().body_cursor),
                           result);
  }
  if (const std::optional<LRESULT> answer = input_.HandleMessage(message, wparam, lparam)) {
    *result = *answer;
    return true;
  }
  return false;
}

// The skin lays the window out at its new size, and whatever lies under the
// window repaints.
void MainMapWindow::OnSize(int width, int height) {
  if (skin()) {
    RECT client{0, 0, width, height};
    skin()->Resize(automation::Bstr(u"MainWindow").Get(), &client);
  }
  RECT body = BodyRect();
  if (adapter_) adapter_->SetViewRect(&body);
  RECT screen;
  GetWindowRect(window_, &screen);
  InvalidateRect(0, &screen, FALSE);
}

void MainMapWindow::OnPaint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  skin_window_.Paint(dc);
  if (engine_.plot) Draw(dc);
  EndPaint(window_, &paint);
}

void MainMapWindow::OnButton(int id) {
  switch (id) {
    case kMaximizeButton: ShowWindow(window_, Maximized() ? SW_RESTORE : SW_MAXIMIZE); break;
    case kMinimizeButton:
      // The frame minimizes every window of the application.
      if (com::ComPtr<IWindowCommand> frame = SiteAs<IWindowCommand>()) frame->Minimize();
      break;
    case kCloseButton: PostMessageW(window_, WM_CLOSE, 0, 0); break;
    case kHelpButton: shell::OpenUrl(Utf8(map_window::kManualUrl), kBrowserProgram); break;
  }
}

// The listeners stay advised until the frame leaves, so everything they use
// is checked for before use once this has run.
void MainMapWindow::OnWindowDestroy() {
  // No cache event may arrive while the worker below is waited for.
  if (cache_events_point_) {
    cache_events_point_->Unadvise(cache_events_cookie_);
    cache_events_point_.Reset();
    cache_events_cookie_ = 0;
  }
  // The worker's stop serves incoming calls while it waits.
  if (worker_) {
    worker_->Init(nullptr);
    worker_.Reset();
  }
  input_.Detach();
  DestroyChildControls();
  if (plot_events_point_) {
    plot_events_point_->Unadvise(plot_events_cookie_);
    plot_events_point_.Reset();
    plot_events_cookie_ = 0;
  }
  if (glyph_) glyph_->DeInit();
  cache_space_.Shutdown();
  update_check_.Stop();
  if (adapter_) adapter_->SetSite(nullptr);
  glyph_.Reset();
  map_window::TearDownEngine(&engine_);
}

}  // namespace tarkel_main_map
