// The progress dialog of a print job with its Cancel button, and the abort
// procedure that keeps the application's windows alive while the page is
// handed to the printer. One job runs at a time, on the main thread.
#pragma once

#include <user/dialog.h>

#include <string>

namespace tarkel_print {

class PrintProgressDialog {
 public:
  // Shows dialog 201 owned by `owner`, naming the printer.
  PrintProgressDialog(HWND owner, const std::u16string& device);
  ~PrintProgressDialog();
  PrintProgressDialog(const PrintProgressDialog&) = delete;
  PrintProgressDialog& operator=(const PrintProgressDialog&) = delete;

  // Installs the abort procedure for this dialog on the printer DC.
  void Attach(HDC dc);
  // The job stops at its next hand-over (Cancel, or the application ending).
  void Cancel();
  bool cancelled() const { return cancelled_; }
  HWND window() const { return window_; }

 private:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  static BOOL AbortProcedure(HDC dc, int error);

  HWND window_ = 0;
  bool cancelled_ = false;
};

}  // namespace tarkel_print
