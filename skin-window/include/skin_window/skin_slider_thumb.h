// The thumb of a skinned slider: a child window of the trackbar showing the
// thumb picture, placed along the track by the slider's position, and
// dragged with the mouse. A drag reports each new position to the
// trackbar's parent as WM_HSCROLL (TB_THUMBTRACK), and the release after a
// drag reports the reached one (TB_THUMBPOSITION).
//
// The track runs from `left` to `right` in trackbar client coordinates; a
// position in the trackbar's range maps onto it linearly (the thumb's centre
// over the position's point), and a point maps back to the nearest position.
// A range without width (maximum at or below minimum) has only the minimum,
// at the track's left end.
#pragma once

#include <ole/picture.h>
#include <user/message.h>

#include <com/ptr.h>
#include <gdi/types.h>

namespace skin_window {

class SkinSliderThumb {
 public:
  SkinSliderThumb() = default;
  SkinSliderThumb(const SkinSliderThumb&) = delete;
  SkinSliderThumb& operator=(const SkinSliderThumb&) = delete;
  ~SkinSliderThumb();

  // Creates the hidden thumb window as a child of `trackbar`.
  bool Create(HWND trackbar);
  HWND window() const { return window_; }

  void SetPicture(com::ComPtr<IPicture> picture) { picture_ = std::move(picture); }
  // The track's ends and the thumb's top, in trackbar client coordinates.
  void SetTrack(int left, int right, int top);
  // Moves the thumb to position `position`, clamped into the trackbar's
  // range. True when that was the position already.
  bool Place(LONG position);
  LONG position() const { return position_; }
  // The nearest position to the screen x `screen_x`.
  LONG PositionAt(int screen_x) const;
  // The thumb's centre, in trackbar client coordinates.
  int centre() const { return centre_; }
  bool dragging() const { return dragging_; }

 private:
  struct Range {
    LONG min;
    LONG max;
  };
  static LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  Range ReadRange() const;
  // Pixels per position along the track; 0 for a range without width.
  double Scale(const Range& range) const;
  // The track's left end on the screen.
  POINT Origin() const;
  void PostScroll(WORD code) const;

  HWND window_ = 0;
  HWND trackbar_ = 0;
  com::ComPtr<IPicture> picture_;
  LONG position_ = 0;
  bool dragging_ = false;
  int centre_ = 0;
  int track_left_ = 0;
  int track_right_ = 0;
  int top_ = 0;
};

}  // namespace skin_window
