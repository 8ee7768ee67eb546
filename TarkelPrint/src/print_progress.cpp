/*
 * Shows the progress dialog and lets the user or the application stop the job. GDI calls
 * AbortProcedure during printing; it serves waiting messages, among them the Cancel button's,
 * which sets cancelled_ through Procedure. The next answer to GDI is then FALSE. Attach must come
 * before the document is started.
 */
#include "print_progress.h"

#include <print/printing.h>
#include <user/dialog.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/resources.h>
#include <user/window.h>
#include <user/window_state.h>

#include "print_resources.h"

namespace tarkel_print {
namespace {

// The abort procedure gets no pointer of the caller's, so it finds the dialog here.
thread_local PrintProgressDialog* g_active = nullptr;

}  // namespace

PrintProgressDialog::PrintProgressDialog(HWND owner, const std::u16string& device) {
  g_active = this;
  window_ = CreateDialogParamW(PrintModule(), MAKEINTRESOURCE(kProgressDialog), owner, &Procedure,
                               reinterpret_cast<LPARAM>(this));
  // A dialog that could not be created does not stop the job: Cancel and AbortProcedure both work
  // without a window.
  if (window_ == 0) return;
  SetDlgItemTextW(window_, kProgressProduct, u"ZendraNet");
  SetDlgItemTextW(window_, kProgressDevice, device.c_str());
  SetDlgItemTextW(window_, kProgressAction, u"へ出力中");
  user::CentreOverOwner(window_, owner);
  ShowWindow(window_, SW_SHOW);
  // Paints at once, because no messages are served until GDI first calls the abort procedure.
  UpdateWindow(window_);
}

PrintProgressDialog::~PrintProgressDialog() {
  if (window_ != 0) DestroyWindow(window_);
  if (g_active == this) g_active = nullptr;
}

void PrintProgressDialog::Attach(HDC dc) { SetAbortProc(dc, &AbortProcedure); }

void PrintProgressDialog::Cancel() {
  // Only raises the flag and hides the window; the destructor destroys it, so Cancel may be called
  // from within the dialog's own messages.
  cancelled_ = true;
  if (window_ != 0) ShowWindow(window_, SW_HIDE);
}

INT_PTR PrintProgressDialog::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    SetWindowTextW(dialog, u"印刷中...");
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    if (auto* self = reinterpret_cast<PrintProgressDialog*>(GetWindowLongPtrW(dialog, DWLP_USER))) self->Cancel();
    return TRUE;
  }
  return FALSE;
}

// Serves the thread's messages until none wait or the job is cancelled; the
// job goes on while this answers TRUE.
BOOL PrintProgressDialog::AbortProcedure(HDC, int) {
  PrintProgressDialog* self = g_active;
  if (self == nullptr) return TRUE;
  MSG message;
  while (!self->cancelled_ && PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The application is ending: stop printing and leave the quit to its loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      self->Cancel();
      break;
    }
    // Gives the dialog its keyboard handling, such as Escape for Cancel.
    if (self->window_ != 0 && IsDialogMessageW(self->window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return self->cancelled_ ? FALSE : TRUE;
}

}  // namespace tarkel_print
