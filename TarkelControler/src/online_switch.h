// The online switch: the ON and OFF buttons, which latch as a pair, and the
// status picture beside each. The ON status picture also plays the busy
// animation while the map loads.
//
// SkinSwitchButton latches like a skinned check button; setting its check
// (BM_SETCHECK) drops the hover look and also shows its status picture's
// second picture when checked and its first otherwise. A click changes only the button's own look: the
// controller decides and sets both buttons through Check.
//
// SkinStatusPicture has sixteen picture slots P1 .. P16 from
// "PictureList/Parts0" .. "Parts15" (a missing P3 .. P16 takes P2). The
// animation starts at 3 and, every 60 ms (timer 102), steps the index on,
// going back to 3 once it reaches n + 1, where n is how many of Parts1 ..
// Parts15 loaded; so with all sixteen it shows P4 .. P15, P3, P4, ...
#pragma once

#include <skin_window/skin_button.h>

#include <array>

namespace tarkel_controler {

class SkinOnlineSwitch;

// The animation's next picture number after `index`, with `loaded` pictures
// of Parts1 .. Parts15 present.
int NextAnimationIndex(int index, int loaded);

class SkinSwitchButton : public skin_window::SkinCheckButton {
 public:
  SkinSwitchButton(SkinOnlineSwitch* owner, int id) : owner_(owner), id_(id) {}
  void Detach() { owner_ = nullptr; }

 protected:
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

 private:
  SkinOnlineSwitch* owner_;
  int id_;
};

class SkinStatusPicture : public skin_window::SkinControl {
 public:
  static constexpr int kSlots = 16;
  static constexpr UINT_PTR kAnimationTimer = 102;
  static constexpr UINT kAnimationMilliseconds = 60;
  static constexpr int kFirstAnimated = 3;

  SkinStatusPicture() = default;

  // Shows P`number` (1 .. 16) and repaints at once.
  void Show(int number);
  void StartAnimation();
  // Stops the animation; whether it was running.
  bool StopAnimation();
  // The number of the picture shown (1 .. 16), 0 before any.
  int shown() const { return shown_; }

 protected:
  void LoadPictures() override;
  const char16_t* MaskPath() const override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;

 private:
  std::array<com::ComPtr<IPicture>, kSlots> slots_;
  int loaded_count_ = 0;  // how many of Parts1 .. Parts15 loaded
  int index_ = 0;
  int shown_ = 0;
};

class SkinOnlineSwitch {
 public:
  static constexpr int kOn = 223;
  static constexpr int kOff = 231;
  static constexpr int kOnStatus = 232;
  static constexpr int kOffStatus = 233;

  SkinOnlineSwitch();
  ~SkinOnlineSwitch();
  SkinOnlineSwitch(const SkinOnlineSwitch&) = delete;
  SkinOnlineSwitch& operator=(const SkinOnlineSwitch&) = delete;

  // Advises the four controls on the skin manager `skin` (null leaves it).
  void SetSkin(IUnknown* skin);
  // Takes over the dialog's two buttons and two pictures, each picture
  // showing its button's check.
  void Attach(HWND dialog);
  // For the ON or the OFF button: sets its check to `checked` and the other
  // button's to the opposite.
  void Check(int id, bool checked);
  // The status picture of button `id` shows P2 when `checked`, else P1.
  void ShowStatus(int id, bool checked);
  // While ON is checked, the ON status picture animates.
  void StartAnimation();
  // Stops the animation; when it was running, the ON status picture shows
  // ON's check again.
  void StopAnimation();

  bool IsChecked(int id) const;
  SkinStatusPicture* status_picture(int id) const;

 private:
  int IndexOf(int id) const;

  HWND dialog_ = 0;
  std::array<com::ComPtr<SkinSwitchButton>, 2> buttons_;
  std::array<com::ComPtr<SkinStatusPicture>, 2> pictures_;
};

}  // namespace tarkel_controler
