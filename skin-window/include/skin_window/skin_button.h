// Skinned buttons over BUTTON windows.
//
// SkinButton, over an owner-drawn button: Up, Down, Hover and Disable
// pictures (Hover and Disable fall back to Up), drawn when the owner reflects
// WM_DRAWITEM. A press and a release inside its region post one WM_COMMAND to
// the parent (the button itself reports no mouse click).
//
// SkinCheckButton, over an auto check box with the push-like style: a check
// flag of its own that each click inverts (posting one WM_COMMAND), Up, Down,
// Focus, Hover and Disable pictures (the last three fall back to Up), painted
// by itself. It swallows BM_SETSTATE, so the button never toggles or notifies
// on its own.
#pragma once

#include <skin_window/skin_control.h>

namespace skin_window {

// The window class "SKINBUTTON": a BUTTON under another name, which windows
// create their skinned push buttons by (owner-drawn, then taken over by a
// SkinButton). Registers it for `instance` once; true when it is there.
bool RegisterSkinButtonClass(HINSTANCE instance);
inline const char16_t* const kSkinButtonClass = u"SKINBUTTON";

class SkinButton : public SkinControl {
 public:
  SkinButton() = default;

 protected:
  void LoadPictures() override;
  const char16_t* MaskPath() const override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

 private:
  void SetHover(bool hover);

  com::ComPtr<IPicture> up_, down_, hover_, disable_;
  bool hovering_ = false;
  bool pressed_ = false;
};

class SkinCheckButton : public SkinControl {
 public:
  SkinCheckButton() = default;

 protected:
  void LoadPictures() override;
  const char16_t* MaskPath() const override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

 private:
  IPicture* Choice(bool hover) const;
  void Show(bool hover);

  com::ComPtr<IPicture> up_, down_, focus_, hover_, disable_;
  IPicture* current_ = nullptr;
  bool hovering_ = false;
  bool pressed_ = false;
  bool checked_ = false;
};

}  // namespace skin_window
