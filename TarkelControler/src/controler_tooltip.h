// The controller's tooltip: one topmost tooltip window with a tool for each
// control of the panel, each showing what its control does. The tooltip
// watches each control's mouse messages itself, so a tip shows after the
// pointer rests over a control and goes on leaving or pressing.
#pragma once

#include <user/message.h>

namespace tarkel_controler {

class ControlerToolTip {
 public:
  ControlerToolTip() = default;
  ~ControlerToolTip() { Destroy(); }
  ControlerToolTip(const ControlerToolTip&) = delete;
  ControlerToolTip& operator=(const ControlerToolTip&) = delete;

  // Creates the tooltip window and registers a tool for each control of
  // `dialog` that has a text; false when the window cannot be made.
  bool Create(HWND dialog);
  void Destroy();
  HWND window() const { return window_; }

 private:
  HWND window_ = 0;
};

// The tip text of control `id`; null for a control without one.
const char16_t* ToolTipText(int id);

}  // namespace tarkel_controler
