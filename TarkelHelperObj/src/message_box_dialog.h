// One skinned message box: the dialog of one MessageBox call. Each call
// makes its own, so a box opened while another is open (the modal loop
// serves the whole thread) shares no texts, buttons or skin with it.
#pragma once

#include "box_choice.h"

#include <interfaces/skin.h>
#include <skin_window/skin_button.h>
#include <skin_window/skin_window.h>

#include <com/ptr.h>
#include <user/user.h>

#include <string>
#include <vector>

namespace tarkel_helper {

class MessageBoxDialog {
 public:
  // `skin` may be null: the box then shows unskinned.
  MessageBoxDialog(ITarkelSkin* skin, const BoxChoice& choice, std::u16string message, std::u16string title);
  ~MessageBoxDialog();
  MessageBoxDialog(const MessageBoxDialog&) = delete;
  MessageBoxDialog& operator=(const MessageBoxDialog&) = delete;

  // Shows the box modally over `owner`; the result of the button chosen,
  // -1 when the dialog could not be made.
  int Run(HWND owner);

 private:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
  BOOL OnInitDialog();
  void OnPaint();
  // The layout's white text area in client pixels; empty before a layout.
  RECT BodyRect();
  // The skin item of the layout, or of one of its parts ("MessageBox3.Yes").
  std::u16string ItemId(std::u16string_view part = {}) const;

  com::ComPtr<ITarkelSkin> skin_;
  skin_window::SkinWindow skin_window_;
  // Items 1 .. buttons; empty without a skin.
  std::vector<com::ComPtr<skin_window::SkinButton>> buttons_;
  BoxChoice choice_;
  std::u16string message_;
  std::u16string title_;
  HWND dialog_ = 0;
  HWND owner_ = 0;
};

}  // namespace tarkel_helper
