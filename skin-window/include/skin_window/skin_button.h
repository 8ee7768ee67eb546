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
// on its own. SkinToggleButton (skin_toggle_button.h) latches the same way.
#pragma once

#include <skin_window/skin_control.h>

namespace skin_window {

// Registers the window class `name` for `instance` once, as a BUTTON under
// another name (the BUTTON procedure answers its windows); true when it is
// there.
bool RegisterButtonSuperclass(HINSTANCE instance, const char16_t* name);

// The window class "SKINBUTTON", which windows create their skinned push
// buttons by (owner-drawn, then taken over by a SkinButton).
inline const char16_t* const kSkinButtonClass = u"SKINBUTTON";
inline bool RegisterSkinButtonClass(HINSTANCE instance) { return RegisterButtonSuperclass(instance, kSkinButtonClass); }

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

// What check buttons and toggle buttons share: a check flag of their own
// that each click inside the region inverts (posting one WM_COMMAND), the
// hover and pressed states, and painting the picture those three choose. It
// swallows BM_SETSTATE, so the button never toggles or notifies on its own,
// and answers BM_GETCHECK and BM_SETCHECK from its own flag.
class SkinLatchButton : public SkinControl {
 protected:
  SkinLatchButton() = default;

  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  // The picture shown in a state, and the one shown while disabled.
  virtual IPicture* Choice(bool hover, bool pressed, bool checked) const = 0;
  virtual IPicture* DisabledPicture(bool checked) const = 0;
  // Shows the button as not hovered from its next painting on, until the
  // pointer moves over it again.
  void ForgetHover() { hovering_ = false; }

 private:
  void SetHover(bool hover);

  bool hovering_ = false;
  bool pressed_ = false;
  bool checked_ = false;
};

class SkinCheckButton : public SkinLatchButton {
 public:
  SkinCheckButton() = default;

 protected:
  void LoadPictures() override;
  const char16_t* MaskPath() const override;
  IPicture* Choice(bool hover, bool pressed, bool checked) const override;
  IPicture* DisabledPicture(bool) const override { return disable_.Get(); }

 private:
  com::ComPtr<IPicture> up_, down_, focus_, hover_, disable_;
};

}  // namespace skin_window
