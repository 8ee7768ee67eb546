// A trackbar drawn from the skin: a base picture, a groove on it and a
// thumb window (SkinSliderThumb) that moves along the groove. The slider
// keeps the position itself (TBM_GETPOS and TBM_SETPOS answer from the
// thumb) and suppresses the trackbar's own drawing.
//
// Holding the left button on the groove steps the position towards the
// pointer, once at the press and then on every timer tick (103, every
// 300 ms) and mouse move, until the thumb reaches the pointer; each step
// sends WM_HSCROLL (TB_THUMBTRACK) to the parent, and the release sends
// TB_THUMBPOSITION. Losing the capture ends the hold.
#pragma once

#include <skin_window/skin_control.h>
#include <skin_window/skin_slider_thumb.h>

namespace skin_window {

class SkinSlider : public SkinControl {
 public:
  static constexpr UINT_PTR kRepeatTimer = 103;
  static constexpr UINT kRepeatMilliseconds = 300;

  SkinSlider() = default;

  // Moves, sizes and shapes the trackbar, its groove and its thumb.
  HRESULT OnLayoutChanged(BSTR owner_id) override;
  // Builds the thumb's shape again and puts it back at its position.
  void ReapplyThumbRegion();
  HWND thumb_window() const { return thumb_.window(); }

 protected:
  ~SkinSlider() override;
  void LoadPictures() override;
  const char16_t* MaskPath() const override;
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  void OnSubclassed() override;

 private:
  enum class Direction { kNone = 0, kDown = 2, kUp = 3 };

  void LayOutGroove();
  void LayOutThumb(int slider_width, int slider_height);
  void Paint();
  void PressGroove(int x, int y);
  // One step of a hold towards the pointer at the client point (x, y).
  void Repeat(int x, int y);
  void Step(int delta);
  void StopRepeat();
  bool InGroove(int x, int y) const;

  com::ComPtr<IPicture> base_, groove_, thumb_picture_;
  RECT groove_rect_{};
  HRGN groove_region_ = 0;
  RECT thumb_rect_{};
  Direction direction_ = Direction::kNone;
  SkinSliderThumb thumb_;
};

}  // namespace skin_window
