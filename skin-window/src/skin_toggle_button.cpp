/*
 * Loads a normal and an inverted set of button pictures and picks one from the hover, pressed and
 * checked states.
 */
#include <skin_window/skin_toggle_button.h>

namespace skin_window {

void SkinToggleButton::LoadPictures() {
  const auto load = [this](const char16_t* up, const char16_t* down, const char16_t* hover) {
    Set set{LoadPicture(up), LoadPicture(down), LoadPicture(hover)};
    // A skin without a hover picture shows the up picture instead.
    if (!set.hover) set.hover = set.up;
    return set;
  };
  normal_ =
      load(u"Button/ButtonUp/Image/Source", u"Button/ButtonDown/Image/Source", u"Button/ButtonHover/Image/Source");
  inverted_ = load(u"Button/ButtonUpInvert/Image/Source", u"Button/ButtonDownInvert/Image/Source",
                   u"Button/ButtonHoverInvert/Image/Source");
}

const char16_t* SkinToggleButton::MaskPath() const { return u"Button/ButtonUp/Image/Mask"; }

IPicture* SkinToggleButton::Choice(bool hover, bool pressed, bool checked) const {
  const Set& set = checked ? inverted_ : normal_;
  // Without hover the pressed state is ignored, so a button held down shows its up picture while
  // the cursor is off it.
  if (!hover) return set.up.Get();
  return pressed ? set.down.Get() : set.hover.Get();
}

IPicture* SkinToggleButton::DisabledPicture(bool checked) const { return Choice(false, false, checked); }

}  // namespace skin_window
