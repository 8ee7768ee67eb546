// The skinned toggle button: a button that latches with each click inside
// its region (posting one WM_COMMAND) and shows an inverted set of pictures
// while latched, as the main map's maximize and restore button does.
//
// Pictures: Up, Down and Hover, and UpInvert, DownInvert and HoverInvert
// while latched (Hover falls back to Up, HoverInvert to UpInvert). Not
// hovered it shows Up; hovered and pressed, Down; hovered, Hover. Disabled it
// shows the Up picture of its latched state.
#pragma once

#include <skin_window/skin_button.h>

namespace skin_window {

// The window class "SKINTOGGLEBUTTON2", which windows create their toggle
// buttons by (then taken over by a SkinToggleButton).
inline const char16_t* const kSkinToggleButtonClass = u"SKINTOGGLEBUTTON2";
inline bool RegisterSkinToggleButtonClass(HINSTANCE instance) {
  return RegisterButtonSuperclass(instance, kSkinToggleButtonClass);
}

class SkinToggleButton : public SkinLatchButton {
 public:
  SkinToggleButton() = default;

 protected:
  void LoadPictures() override;
  const char16_t* MaskPath() const override;
  IPicture* Choice(bool hover, bool pressed, bool checked) const override;
  IPicture* DisabledPicture(bool checked) const override;

 private:
  // Up, Down and Hover; the second set is shown while latched.
  struct Set {
    com::ComPtr<IPicture> up, down, hover;
  };
  Set normal_, inverted_;
};

}  // namespace skin_window
