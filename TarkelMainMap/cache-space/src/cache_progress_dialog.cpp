/*
 * Shows deletion progress in a modeless dialog and pumps the main thread's messages while the
 * deletion thread works. The command interface must be set before the site, because siting fetches
 * the skin manager through it. Show then creates the window, WM_INITDIALOG ties it to the object,
 * and the deletion loop calls Pump until the thread ends, then Close. Cancel only sets a flag,
 * which the next return from Pump reports and clears. Without a skin the dialog still runs, with
 * its template layout.
 */
#include "cache_progress_dialog.h"

#include <automation/bstr.h>
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>

namespace cache_space {
namespace {

using automation::Bstr;

constexpr const char16_t* kSkinId = u"CacheProgress";
constexpr const char16_t* kCancelId = u"CacheProgress.Cancel";
constexpr const char16_t* kBodyId = u"CacheProgress.BodyBase";
// The skin lays the dialog out in this rectangle first, before the dialog
// knows its own size.
constexpr RECT kInitialLayout{0, 0, 3000, 2000};

// A frameless pop-up of 105 x 82 dialog units: the text centred in the upper
// half, Cancel below it (where the skin places it once laid out).
DialogTemplate ProgressTemplate() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
  dialog.cx = 105;
  dialog.cy = 82;
  dialog.font_face = u"ＭＳ Ｐゴシック";
  dialog.point_size = 9;
  dialog.items.push_back(
      DialogItem{WC_STATIC, kDeletingText, kProgressText, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0, 10, 24, 85, 10});
  dialog.items.push_back(
      DialogItem{WC_BUTTON, u"ｷｬﾝｾﾙ", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 30, 50, 45, 14});
  return dialog;
}

}  // namespace

void PumpWaitingMessages(HWND dialog, std::optional<int>* quit) {
  MSG message;
  // A window of 0 takes messages for all windows of this thread, and those posted to the thread
  // itself.
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      *quit = static_cast<int>(message.wParam);
      // Keeps draining, so messages behind the quit are still served. A second WM_QUIT would
      // overwrite the first exit code.
      continue;
    }
    // Checked for each message, because one dispatched earlier in this loop may have destroyed the
    // dialog.
    if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

CacheProgressDialog::~CacheProgressDialog() {
  Close();
  if (cancel_button_) cancel_button_->SetSkin(nullptr);
}

HRESULT CacheProgressDialog::OnSiteChanged(IUnknown*, IUnknown* current) {
  if (!current) {
    command_.Reset();
    return S_OK;
  }
  com::ComPtr<IUnknown> manager;
  // A missing command interface or skin manager is not an error: siting succeeds and the dialog
  // stays unskinned.
  if (!command_ || FAILED(command_->get_SkinManager(manager.GetAddressOf())) || !manager) return S_OK;
  skin_ = com::QueryTo<ITarkelSkin>(manager.Get());
  skin_window_.SetSkin(manager.Get());
  skin_window_.SetObjectID(Bstr(kSkinId).Get());
  // The skin was loaded before this dialog existed: read its pictures now.
  skin_window_.OnImageChanged();
  cancel_button_ = com::ComPtr<skin_window::SkinButton>(new skin_window::SkinButton);
  cancel_button_->SetObjectID(Bstr(kCancelId).Get());
  cancel_button_->SetSkin(manager.Get());
  cancel_button_->OnImageChanged();
  return S_OK;
}

bool CacheProgressDialog::Show(HWND owner) {
  owner_ = owner;
  // Remembers whether this call disabled the owner, so that Close does not enable a window that
  // was already disabled before.
  owner_disabled_ = owner && IsWindowEnabled(owner);
  if (owner_disabled_) EnableWindow(owner, FALSE);
  // The object is reused for later deletions; a Cancel left from an earlier showing must not stop
  // the new one.
  cancelled_ = false;
  dialog_ = CreateDialogIndirectParamW(0, ProgressTemplate(), owner, &Procedure, reinterpret_cast<LPARAM>(this));
  if (dialog_) return true;
  // Enables the owner again, which was disabled before creation was tried.
  Close();
  return false;
}

bool CacheProgressDialog::Pump(std::optional<int>* quit) {
  PumpWaitingMessages(dialog_, quit);
  // Read after pumping, so a press handled in this very pump is reported at once, and cleared so
  // that it is reported once. The caller has to keep its own record.
  const bool cancelled = cancelled_;
  cancelled_ = false;
  return cancelled;
}

void CacheProgressDialog::Close() {
  // The owner is enabled before the dialog is destroyed; while disabled it could not take the
  // activation, which would pass to some other window.
  if (owner_disabled_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
  owner_disabled_ = false;
  owner_ = 0;
  if (dialog_) {
    HWND dialog = dialog_;
    // Cleared first, so messages sent during destruction no longer match in Procedure and do not
    // reach Handle.
    dialog_ = 0;
    DestroyWindow(dialog);
  }
  skin_window_.SetWindow(0);
}

INT_PTR CacheProgressDialog::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    // CreateDialogIndirectParamW has not returned yet, so Show has not stored the handle that
    // Handle needs now. Messages sent before WM_INITDIALOG find no object and get FALSE.
    reinterpret_cast<CacheProgressDialog*>(lparam)->dialog_ = dialog;
  }
  auto* self = reinterpret_cast<CacheProgressDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self && self->dialog_ == dialog ? self->Handle(message, wparam, lparam) : FALSE;
}

INT_PTR CacheProgressDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // A dialog procedure returns only whether it handled the message; the result itself goes into
  // DWLP_MSGRESULT.
  auto answer = [this](LRESULT result) {
    SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, result);
    return TRUE;
  };
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_SHOWWINDOW:
      if (wparam) {
        // Lays out again with the real client size, which replaces the provisional rectangle used
        // at WM_INITDIALOG.
        RECT client{};
        GetClientRect(dialog_, &client);
        Layout(client);
      }
      return FALSE;
    case WM_PAINT: OnPaint(); return answer(0);
    // Claims the background as erased, since OnPaint covers it; erasing first would flicker.
    case WM_ERASEBKGND: return answer(1);
    case WM_NCHITTEST: {
      if (!SkinLoaded()) return FALSE;
      // Screen coordinates are signed: left of the primary monitor a low word of 65526 means -10,
      // which the cast to short restores.
      POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      ScreenToClient(dialog_, &at);
      const RECT body = BodyRect();
      // Outside the white body the dialog is dragged by its skin frame.
      return answer(PtInRect(&body, at) ? HTCLIENT : HTCAPTION);
    }
    case WM_CTLCOLORSTATIC:
      // The text is drawn opaque on white, so a changed text leaves nothing
      // of the old one behind.
      SetBkMode(static_cast<HDC>(wparam), OPAQUE);
      SetBkColor(static_cast<HDC>(wparam), RGB(255, 255, 255));
      // This message is an exception: the brush is the return value itself and does not go through
      // answer.
      return static_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_COMMAND:
      // Escape arrives here too, sent by IsDialogMessage. The dialog stays open until the deletion
      // thread has ended, so it only changes its text and hides the button.
      if (LOWORD(wparam) == IDCANCEL) {
        cancelled_ = true;
        SetDlgItemTextW(dialog_, kProgressText, kCancellingText);
        ShowWindow(GetDlgItem(dialog_, IDCANCEL), SW_HIDE);
      }
      return TRUE;
    default: {
      LRESULT result = 0;
      if (skin_window_.HandleMessage(message, wparam, lparam, &result)) return answer(result);
      if (user::ReflectNotification(dialog_, message, wparam, lparam, &result)) return answer(result);
      return FALSE;
    }
  }
}

BOOL CacheProgressDialog::OnInitDialog() {
  skin_window_.SetWindow(dialog_);
  if (cancel_button_) cancel_button_->Subclass(GetDlgItem(dialog_, IDCANCEL));
  Layout(kInitialLayout);
  // Centred after the layout, so that a size given by the skin counts.
  user::CentreOverOwner(dialog_, owner_);
  return TRUE;
}

void CacheProgressDialog::Layout(const RECT& area) {
  if (!skin_) return;
  RECT rect = area;
  skin_->Resize(Bstr(kSkinId).Get(), &rect);
}

bool CacheProgressDialog::SkinLoaded() {
  bool loaded = false;
  skin_window_.IsLoaded(&loaded);
  return loaded;
}

RECT CacheProgressDialog::BodyRect() {
  RECT body{};
  skin_window_.GetPartRect(Bstr(kBodyId).Get(), &body);
  return body;
}

void CacheProgressDialog::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog_, &paint);
  // Without a device context painting never began, so EndPaint is not called.
  if (!dc) return;
  skin_window_.Paint(dc);
  const RECT body = BodyRect();
  // Filled after the skin is painted, so the white body lies on top of it.
  FillRect(dc, &body, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EndPaint(dialog_, &paint);
}

}  // namespace cache_space
