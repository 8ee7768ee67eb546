// The progress window of a file operation: its title, the file being handled,
// how many of how many, a bar, and a Cancel button. Shown modeless; its owner
// is disabled while it is up.
#pragma once

#include <user/dialog.h>

#include <string>

namespace fileop {

class ProgressWindow {
 public:
  ProgressWindow(HWND owner, const std::u16string& title, bool show_names);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows the state and handles the messages waiting, so the window paints
  // and its Cancel button works; false once the user cancelled (or the
  // application is quitting).
  bool Update(size_t done, size_t total, const std::string& name);

  HWND window() const { return window_; }

 private:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  void PaintBar(HWND dialog);

  HWND owner_ = 0;
  bool disabled_owner_ = false;
  bool show_names_ = true;
  bool cancelled_ = false;
  size_t done_ = 0;
  size_t total_ = 0;
  HWND window_ = 0;
};

}  // namespace fileop
