/*
 * Runs a skinned dialog that hosts a pane control on behalf of the frame. Setting the site
 * subscribes the object to the frame's application and window notifications and fetches its
 * commands and skin. Window notifications that carry this window's id then create, show, hide and
 * destroy the dialog, while application notifications are passed on to the pane. In the other
 * direction, dialog messages reach Handle through DialogProc, and closing or restoring is asked of
 * the frame rather than done here. dialog_ ties the two sides together: it is set during
 * WM_INITDIALOG, cleared at WM_NCDESTROY, and zero means there is no window.
 */
#include "function_window.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/window.h>

#include <exception>
#include <optional>

namespace tarkel_function {
namespace {

using automation::Bstr;
using automation::BstrView;

constexpr char16_t kSkinId[] = u"Function";
constexpr char16_t kCloseButtonPart[] = u"Function.Close";
constexpr char16_t kBodyPart[] = u"Function.BodyBase";
constexpr char16_t kGripPart[] = u"Function.BottomRight";

// The window notifications name their window by id, so the handlers that get an id test it here
// before they touch the dialog.
bool IsThisWindow(BSTR id) { return BstrView(id) == kWindowId; }

// A function-local static, constructed at first use. It stays empty, and so out of play, until a
// test sets it.
PaneCreator& TestCreator() {
  static PaneCreator creator;
  return creator;
}

// A creator set by a test comes first; otherwise the class is activated in process. On success the
// caller owns the reference in *pane.
HRESULT CreatePaneObject(IUnknown** pane) {
  if (TestCreator()) return TestCreator()(pane);
  return CoCreateInstance(kPaneClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(pane));
}

// Dialog 101: hidden, with a caption (which the skin hides) and a minimize
// box; the pane is its item 202, made by class once the dialog exists.
DialogTemplate Template() {
  DialogTemplate dialog;
  dialog.style = WS_CAPTION | WS_MINIMIZEBOX | DS_SETFONT;
  // Position and size in a template are dialog units, not pixels. OnCreate replaces them with
  // kFirstRect as soon as the dialog exists.
  dialog.x = 300;
  dialog.y = 400;
  dialog.cx = 227;
  dialog.cy = 205;
  dialog.title = u"Function";
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  return dialog;
}

}  // namespace

// Takes effect for panes made afterwards. An empty creator brings back activation by class.
void SetPaneCreatorForTesting(PaneCreator creator) { TestCreator() = std::move(creator); }

TarkelFunctionWindow::TarkelFunctionWindow() : skin_(static_cast<IApplicationListener*>(this)) {}

TarkelFunctionWindow::~TarkelFunctionWindow() {
  if (HWND dialog = dialog_) {
    // Cut the link first: DestroyWindow sends messages, and DialogProc would otherwise take a new
    // reference on an object already being destroyed. With the slot at zero it leaves them to the
    // default handling, so Handle does not run here.
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    dialog_ = 0;
    DestroyWindow(dialog);
  }
  Unadvise();
}

// A null site lets go of the skin, the commands and the subscriptions. The dialog is not destroyed
// here; that belongs to OnDestroy and the destructor.
HRESULT TarkelFunctionWindow::OnSiteChanged(IUnknown*, IUnknown* current) {
  if (!current) {
    skin_.SetSkin(nullptr);
    window_command_ = nullptr;
    command_ = nullptr;
    skin_manager_ = nullptr;
    Unadvise();
    return S_OK;
  }
  // Drops the subscriptions to the former site before its points and cookies are overwritten,
  // after which they could no longer be ended.
  Unadvise();
  com::ComPtr<IConnectionPointContainer> container = com::QueryTo<IConnectionPointContainer>(current);
  if (!container) return E_FAIL;
  // Both subscriptions are needed: the first failure ends the setup and its code is returned,
  // before any command or skin is fetched.
  HRESULT hr = container->FindConnectionPoint(IApplicationListener::iid, application_point_.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = application_point_->Advise(static_cast<IApplicationListener*>(this), &application_cookie_);
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(IWindowListener::iid, window_point_.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = window_point_->Advise(static_cast<IWindowListener*>(this), &window_cookie_);
  if (FAILED(hr)) return hr;

  // A site may lack either command interface; each use tests the pointer first.
  window_command_ = com::QueryTo<IWindowCommand>(current);
  command_ = com::QueryTo<IApplicationCommand>(current);
  com::ComPtr<IUnknown> skin;
  // Without a skin manager the pointer stays null and is handed on as such, which leaves the
  // window unskinned.
  if (command_ && SUCCEEDED(command_->get_SkinManager(skin.ReleaseAndGetAddressOf())))
    skin_manager_ = com::QueryTo<ITarkelSkin>(skin.Get());
  skin_.SetObjectID(Bstr(kSkinId).Get());
  skin_.SetSkin(skin.Get());
  // Made before the dialog exists. OnInitDialog attaches it to the real button window, and
  // WM_DESTROY lets it go.
  if (!close_button_) {
    close_button_ = com::Make<skin_window::SkinButton>();
    close_button_->SetSkin(skin.Get());
    close_button_->SetObjectID(Bstr(kCloseButtonPart).Get());
  }
  return S_OK;
}

// May be called repeatedly: the points are nulled and the cookies zeroed, and a zero cookie counts
// as not subscribed.
void TarkelFunctionWindow::Unadvise() {
  if (application_point_ && application_cookie_) application_point_->Unadvise(application_cookie_);
  if (window_point_ && window_cookie_) window_point_->Unadvise(window_cookie_);
  application_point_ = nullptr;
  window_point_ = nullptr;
  application_cookie_ = window_cookie_ = 0;
}

HRESULT TarkelFunctionWindow::OnCreate(BSTR bstrID, UINT hWndParent) {
  // A second create for a living dialog is ignored, so there is at most one.
  if (!IsThisWindow(bstrID) || dialog_) return S_OK;
  // WM_INITDIALOG arrives before this call returns and takes the object from the last argument, so
  // dialog_ is already set when CreatePane needs it.
  const HWND dialog = CreateDialogIndirectParamW(0, Template(), static_cast<HWND>(hWndParent), &DialogProc,
                                                 reinterpret_cast<LPARAM>(this));
  if (!dialog) return S_OK;
  // The WM_SIZE this causes comes before the pane exists, so it can lay out only the skin.
  SetWindowPos(dialog, 0, kFirstRect.left, kFirstRect.top, kFirstRect.right - kFirstRect.left,
               kFirstRect.bottom - kFirstRect.top, SWP_NOZORDER);
  // Without its pane the dialog cannot be made.
  if (!CreatePane()) {
    // Destroying the dialog also clears dialog_, through WM_NCDESTROY, so a later OnCreate can try
    // again. The sender gets S_OK either way.
    DestroyWindow(dialog);
    return S_OK;
  }
  auto* pane_object = static_cast<IUnknown*>(GetDlgItemObject(dialog, kPaneId));
  com::ComPtr<ITarkelFunctionHTML> pane = com::QueryTo<ITarkelFunctionHTML>(pane_object);
  pane_listener_ = com::QueryTo<IApplicationListener>(pane_object);
  // Gives the pane access to the frame. OnDestroy takes it back with null before the window goes.
  if (pane) pane->put_ParentUnknown(site());
  return S_OK;
}

// Needs dialog_, both as the parent and for the unit conversion. False covers a failed activation,
// an object that is no hosted control and a failed window creation.
bool TarkelFunctionWindow::CreatePane() {
  com::ComPtr<IUnknown> object;
  if (FAILED(CreatePaneObject(object.ReleaseAndGetAddressOf())) || !object) return false;
  com::ComPtr<IHostedControl> control = com::QueryTo<IHostedControl>(object.Get());
  RECT rect{0, 0, 226, 204};
  // Turns dialog units into pixels: a quarter of the base width and an eighth of the base height
  // each. With base units of 6 by 12, 226 by 204 becomes 339 by 306.
  MapDialogRect(dialog_, &rect);
  LONG window = 0;
  // The window handle is not kept; later code finds the pane by kPaneId.
  return control && SUCCEEDED(control->CreateControlWindow(static_cast<LONG>(dialog_), kPaneId, &rect, &window));
}

// The pane is reached through the dialog, so it must be detached from the frame while the dialog
// still exists. DestroyWindow comes last and clears dialog_ on its way.
HRESULT TarkelFunctionWindow::OnDestroy(BSTR bstrID) {
  if (!IsThisWindow(bstrID) || !dialog_) return S_OK;
  if (com::ComPtr<ITarkelFunctionHTML> pane =
          com::QueryTo<ITarkelFunctionHTML>(static_cast<IUnknown*>(GetDlgItemObject(dialog_, kPaneId))))
    pane->put_ParentUnknown(nullptr);
  pane_listener_ = nullptr;
  DestroyWindow(dialog_);
  return S_OK;
}

HRESULT TarkelFunctionWindow::OnShow(BSTR bstrID) {
  // Showing also sends WM_SHOWWINDOW, where the pane is placed again.
  if (IsThisWindow(bstrID) && dialog_) ShowWindow(dialog_, SW_SHOW);
  return S_OK;
}

HRESULT TarkelFunctionWindow::OnHide(BSTR bstrID) {
  if (IsThisWindow(bstrID) && dialog_) ShowWindow(dialog_, SW_HIDE);
  return S_OK;
}

HRESULT TarkelFunctionWindow::OnMinimize() {
  // The notification carries no id and concerns the frame as a whole. A hidden dialog is left
  // alone, because SW_MINIMIZE would bring it up as a minimized window.
  if (dialog_ && IsWindowVisible(dialog_)) ShowWindow(dialog_, SW_MINIMIZE);
  return S_OK;
}

HRESULT TarkelFunctionWindow::OnRestore() {
  // A minimized window still counts as visible, so one minimized by OnMinimize passes this test
  // while a hidden one stays hidden.
  if (dialog_ && IsWindowVisible(dialog_)) ShowWindow(dialog_, SW_RESTORE);
  return S_OK;
}

// This and the other application notifications go on through Relay with their arguments unchanged.
// The lambda discards what the listener's method returns, so the result is Relay's own.
HRESULT TarkelFunctionWindow::ChangedPosition(LONG lLongitude, LONG lLatitude) {
  return Relay([&](IApplicationListener* l) { l->ChangedPosition(lLongitude, lLatitude); });
}
HRESULT TarkelFunctionWindow::ChangedRealScale(LONG lRealScale) {
  return Relay([&](IApplicationListener* l) { l->ChangedRealScale(lRealScale); });
}
HRESULT TarkelFunctionWindow::ChangedDisp() {
  return Relay([&](IApplicationListener* l) { l->ChangedDisp(); });
}
HRESULT TarkelFunctionWindow::OnRequestRivurudev(VARIANT_BOOL bLogin) {
  return Relay([&](IApplicationListener* l) { l->OnRequestRivurudev(bLogin); });
}
HRESULT TarkelFunctionWindow::OnCompletedRivurudev(VARIANT_BOOL bLogin) {
  return Relay([&](IApplicationListener* l) { l->OnCompletedRivurudev(bLogin); });
}
// Unlike its neighbours it also acts itself: the pane hears of the request first, then the frame
// is asked to show or hide this window.
HRESULT TarkelFunctionWindow::OnShowFunctionWindow(BSTR bstrID, VARIANT_BOOL bOpen) {
  // The pane may be let go of while its page runs.
  com::ComPtr<TarkelFunctionWindow> hold(this);
  Relay([&](IApplicationListener* l) { l->OnShowFunctionWindow(bstrID, bOpen); });
  // A local reference keeps the interface alive for the call, even if the call leads to a site
  // change that clears the member.
  if (com::ComPtr<IWindowCommand> frame = window_command_) {
    // The window addressed is this one whatever bstrID says; that id matters only to the pane.
    const Bstr id(kWindowId);
    // Only VARIANT_TRUE, which is -1, shows the window. Any other value, 1 included, hides it.
    if (bOpen == VARIANT_TRUE)
      frame->Show(id.Get());
    else
      frame->Hide(id.Get());
  }
  return S_OK;
}
HRESULT TarkelFunctionWindow::OnShowPrintDialog(VARIANT_BOOL bOpen) {
  return Relay([&](IApplicationListener* l) { l->OnShowPrintDialog(bOpen); });
}
HRESULT TarkelFunctionWindow::OnShowSpot(IDispatch* lpDispSpots, VARIANT_BOOL bShowHide) {
  return Relay([&](IApplicationListener* l) { l->OnShowSpot(lpDispSpots, bShowHide); });
}
HRESULT TarkelFunctionWindow::OnAddSpot(IDispatch* lpDispSpots) {
  return Relay([&](IApplicationListener* l) { l->OnAddSpot(lpDispSpots); });
}
HRESULT TarkelFunctionWindow::OnRemoveSpot(IDispatch* lpDispSpots) {
  return Relay([&](IApplicationListener* l) { l->OnRemoveSpot(lpDispSpots); });
}
HRESULT TarkelFunctionWindow::OnActionSpot(IDispatch* lpDispSpots, LONG eActionType) {
  return Relay([&](IApplicationListener* l) { l->OnActionSpot(lpDispSpots, eActionType); });
}
HRESULT TarkelFunctionWindow::OnAddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  return Relay([&](IApplicationListener* l) { l->OnAddHistory(lLongitude, lLatitude, lRealScale, bstrTitle); });
}
HRESULT TarkelFunctionWindow::OnBackHistory() {
  return Relay([&](IApplicationListener* l) { l->OnBackHistory(); });
}
HRESULT TarkelFunctionWindow::OnForwardHistory() {
  return Relay([&](IApplicationListener* l) { l->OnForwardHistory(); });
}
HRESULT TarkelFunctionWindow::OnUpdateHistory() {
  return Relay([&](IApplicationListener* l) { l->OnUpdateHistory(); });
}
HRESULT TarkelFunctionWindow::OnAddFavorite(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) {
  return Relay([&](IApplicationListener* l) { l->OnAddFavorite(lLongitude, lLatitude, lRealScale, bstrTitle); });
}
HRESULT TarkelFunctionWindow::OnRenameFavorite(BSTR bstrSrcTitle, BSTR bstrDestTitle) {
  return Relay([&](IApplicationListener* l) { l->OnRenameFavorite(bstrSrcTitle, bstrDestTitle); });
}
HRESULT TarkelFunctionWindow::OnRemoveFavorite(BSTR bstrTitle) {
  return Relay([&](IApplicationListener* l) { l->OnRemoveFavorite(bstrTitle); });
}
HRESULT TarkelFunctionWindow::OnUpdateFavorite() {
  return Relay([&](IApplicationListener* l) { l->OnUpdateFavorite(); });
}
HRESULT TarkelFunctionWindow::OnNavigate(BSTR bstrCommand) {
  return Relay([&](IApplicationListener* l) { l->OnNavigate(bstrCommand); });
}
HRESULT TarkelFunctionWindow::OnMoveMap(LONG lAngle, LONG lDistance, LONG lActionType) {
  return Relay([&](IApplicationListener* l) { l->OnMoveMap(lAngle, lDistance, lActionType); });
}
HRESULT TarkelFunctionWindow::OnProcessRunning(LONG lOnOff) {
  return Relay([&](IApplicationListener* l) { l->OnProcessRunning(lOnOff); });
}

// Succeeds with a zero handle while there is no dialog.
HRESULT TarkelFunctionWindow::GetWindowHandle(LONG* phWnd) {
  if (!phWnd) return E_POINTER;
  *phWnd = static_cast<LONG>(dialog_);
  return S_OK;
}

HRESULT TarkelFunctionWindow::HasFocusIO() {
  if (!dialog_) return S_FALSE;
  const HWND focus = GetFocus();
  // IsChild holds for descendants only, so focus on the dialog itself gives S_FALSE.
  return focus && IsChild(dialog_, focus) ? S_OK : S_FALSE;
}

// Offers a key message to the pane. S_FALSE means that there was no pane able to take it;
// otherwise the answer is the pane's own.
HRESULT TarkelFunctionWindow::TranslateAcceleratorIO(MSG* pMsg) {
  try {
    if (!dialog_) return S_FALSE;
    auto* pane = static_cast<IUnknown*>(GetDlgItemObject(dialog_, kPaneId));
    if (!com::QueryTo<ITarkelFunctionHTML>(pane)) return S_FALSE;
    com::ComPtr<IOleInPlaceActiveObject> active = com::QueryTo<IOleInPlaceActiveObject>(pane);
    if (!active) return S_FALSE;
    return active->TranslateAccelerator(pMsg);
  } catch (const std::exception&) {
    // An exception must not cross the interface boundary, so it becomes a failure code.
    return E_FAIL;
  }
}

INT_PTR TarkelFunctionWindow::DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<TarkelFunctionWindow*>(lparam);
    // A plain pointer without a reference. WM_NCDESTROY and the destructor clear it, so it does
    // not outlast either side.
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    self->dialog_ = dialog;
    self->skin_.SetWindow(dialog);
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<TarkelFunctionWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the default
  // handling.
  if (!self) return FALSE;
  // The last message a window gets. Clearing dialog_ here covers every way the dialog can be
  // destroyed while the object is attached.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    self->dialog_ = 0;
    self->skin_.SetWindow(0);
    self->pane_listener_ = nullptr;
    return FALSE;
  }
  // The object outlives the message even when a handler lets go of it.
  com::ComPtr<TarkelFunctionWindow> hold(self);
  const std::optional<LRESULT> result = self->Handle(message, wparam, lparam);
  // No value means not handled, and FALSE lets the dialog manager apply its default.
  if (!result) return FALSE;
  // A dialog procedure returns only whether it handled the message; the result itself travels in
  // this slot.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, *result);
  return TRUE;
}

void TarkelFunctionWindow::OnInitDialog() {
  SetWindowTextW(dialog_, kWindowTitle);
  // The class must be registered before the button can be created from it.
  skin_window::RegisterSkinButtonClass(0);
  const HWND button = CreateWindowExW(0, skin_window::kSkinButtonClass, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0,
                                      16, 16, dialog_, static_cast<HMENU>(kCloseButtonId), 0, nullptr);
  // Without a site there is no skin button to attach, and the plain window stays.
  if (close_button_ && button) close_button_->Subclass(button);
}

// The cases that return end the message here. Those that break go on to the skin, then to
// reflection, and if neither takes the message, to the dialog's default handling.
std::optional<LRESULT> TarkelFunctionWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == kCloseButtonId) {
        // Posted, so the button's click is finished before closing begins.
        PostMessageW(dialog_, WM_CLOSE, 0, 0);
        return 0;
      }
      // Enter and Esc do not close the window.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) return 0;
      break;
    // Closing only hides: the dialog and its pane stay for the next show.
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY:
      if (close_button_) {
        // Child windows still exist at WM_DESTROY, so the skin is dropped and the button's window
        // destroyed before the object behind it is released.
        close_button_->SetSkin(nullptr);
        if (HWND button = close_button_->window()) DestroyWindow(button);
        close_button_ = nullptr;
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint also validates the update region; without the pair WM_PAINT would keep coming.
      const HDC dc = BeginPaint(dialog_, &paint);
      skin_.Paint(dc);
      EndPaint(dialog_, &paint);
      return 0;
    }
    case WM_SHOWWINDOW: {
      // The window's first size comes before the skin can place the pane,
      // so the pane is placed again each time the window shows.
      RECT client{};
      GetClientRect(dialog_, &client);
      LayOut(client);
      break;
    }
    case WM_SIZE: OnSize(wparam, lparam); return 0;
    case WM_NCHITTEST: {
      bool loaded = false;
      // Only a loaded skin has parts to test against. Otherwise the default hit test applies.
      if (SUCCEEDED(skin_.IsLoaded(&loaded)) && loaded) return OnHitTest(lparam);
      break;
    }
    case WM_GETMINMAXINFO: {
      // The work area wherever it lies: its size, at its corner.
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      // With a work area from (0, 40) to (1280, 1024) this gives 1280 by 984, placed at (0, 40).
      info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
      info->ptMaxPosition = POINT{work.left, work.top};
      info->ptMaxTrackSize = info->ptMaxSize;
      info->ptMinTrackSize = kMinTrackSize;
      return 0;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits for itself, so they are masked off: 0xF122 still counts
      // as SC_RESTORE, 0xF120. Returning 0 keeps the default from restoring this window alone; the
      // frame is asked instead.
      if ((wparam & 0xFFF0) == SC_RESTORE) {
        if (window_command_) window_command_->Restore();
        return 0;
      }
      break;
    default: break;
  }
  LRESULT result = 0;
  if (skin_.HandleMessage(message, wparam, lparam, &result)) return result;
  // The close button draws itself from the notifications reflected to it.
  if (user::ReflectNotification(dialog_, message, wparam, lparam, &result)) return result;
  return std::nullopt;
}

void TarkelFunctionWindow::OnClose() {
  const Bstr id(kWindowId);
  if (window_command_) window_command_->Hide(id.Get());
  const Bstr none(u"");
  if (command_) command_->ShowFunctionWindow(none.Get(), VARIANT_FALSE);
}

void TarkelFunctionWindow::OnSize(WPARAM kind, LPARAM size) {
  // A minimized window reports an empty client area, which must not be laid out.
  if (kind == SIZE_MINIMIZED) return;
  // Width in the low word, height in the high one: 0x00CC00E2 is 226 by 204.
  RECT client{0, 0, LOWORD(size), HIWORD(size)};
  LayOut(client);
  InvalidateRect(dialog_, &client, FALSE);
  // What lies behind the shaped window repaints too.
  RECT screen{};
  GetWindowRect(dialog_, &screen);
  InvalidateRect(0, &screen, FALSE);
}

void TarkelFunctionWindow::LayOut(RECT client) {
  // The skin is resized first, so that the body read below belongs to the new size.
  if (skin_manager_) skin_manager_->Resize(Bstr(kSkinId).Get(), &client);
  // The pane fills the skin's body; without a skin it stays where it is.
  RECT body{};
  skin_.GetPartRect(Bstr(kBodyPart).Get(), &body);
  // There is no pane during the first sizing, and body stays empty when no skin fills it in; both
  // cases skip the move.
  const HWND pane = GetDlgItem(dialog_, kPaneId);
  if (pane && !IsRectEmpty(&body))
    MoveWindow(pane, body.left, body.top, body.right - body.left, body.bottom - body.top, TRUE);
}

LRESULT TarkelFunctionWindow::OnHitTest(LPARAM screen_point) {
  // The coordinates are signed: on a screen left of the main one the low word 0xFFF6 means -10.
  // LOWORD would give 65526.
  POINT point{GET_X_LPARAM(screen_point), GET_Y_LPARAM(screen_point)};
  ScreenToClient(dialog_, &point);
  RECT body{}, grip{};
  skin_.GetPartRect(Bstr(kBodyPart).Get(), &body);
  skin_.GetPartRect(Bstr(kGripPart).Get(), &grip);
  // The body is tested first and wins where it overlaps the grip. A part left empty contains no
  // point.
  if (PtInRect(&body, point)) return HTCLIENT;
  if (PtInRect(&grip, point)) return HTBOTTOMRIGHT;
  // Everything else acts as the caption, so the window can be dragged by its skin.
  return HTCAPTION;
}

}  // namespace tarkel_function
