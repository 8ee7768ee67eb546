/*
 * Draws a trackbar from skin pictures and takes over its mouse handling. OnLayoutChanged sizes and
 * shapes the window, then the groove, then the thumb, whose track comes from the groove's region;
 * painting and hit tests use that region too. A press in the groove moves the thumb one position
 * and keeps stepping it towards the cursor, on a timer and on mouse moves, while the capture
 * lasts. The position lives in the thumb, and steps made here are posted to the parent as
 * WM_HSCROLL.
 */
#include <skin_window/skin_picture.h>
#include <skin_window/skin_slider.h>

#include <gdi/objects.h>
#include <gdi/region.h>
#include <user/controls.h>
#include <user/user.h>

namespace skin_window {
namespace {

constexpr const char16_t* kBase = u"Slider/Base/Image/Source";
constexpr const char16_t* kBaseMask = u"Slider/Base/Image/Mask";
constexpr const char16_t* kGroove = u"Slider/Hekomi/Image/Source";
constexpr const char16_t* kGrooveMask = u"Slider/Hekomi/Image/Mask";
constexpr const char16_t* kGrooveX = u"Slider/Hekomi/Offset/XPos";
constexpr const char16_t* kGrooveY = u"Slider/Hekomi/Offset/YPos";
constexpr const char16_t* kThumb = u"Slider/ThumbNormal/Image/Source";
constexpr const char16_t* kThumbMask = u"Slider/ThumbNormal/Image/Mask";
constexpr const char16_t* kThumbX = u"Slider/ThumbNormal/Offset/XPos";
constexpr const char16_t* kThumbY = u"Slider/ThumbNormal/Offset/YPos";

// Gives `region` to `window` as its shape (the window owns it then).
void Shape(HWND window, HRGN region) {
  // The system takes the region only on success, so after a failure it is still ours to delete.
  if (!SetWindowRgn(window, region, FALSE)) DeleteObject(region);
}

}  // namespace

SkinSlider::~SkinSlider() {
  if (groove_region_) DeleteObject(groove_region_);
}

void SkinSlider::OnSubclassed() { thumb_.Create(window()); }

void SkinSlider::LoadPictures() {
  base_ = LoadPicture(kBase);
  groove_ = LoadPicture(kGroove);
  thumb_picture_ = LoadPicture(kThumb);
}

const char16_t* SkinSlider::MaskPath() const { return kBaseMask; }

HRESULT SkinSlider::OnLayoutChanged(BSTR owner_id) {
  if (!window() || !loaded() || !base_ || !IsOwnedBy(owner_id)) return S_OK;
  const RECT& rect = ReadRect();
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  SetWindowPos(window(), 0, rect.left, rect.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  Shape(window(), MaskRegion(kBaseMask, width, height));
  LayOutGroove();
  LayOutThumb(width, height);
  return S_OK;
}

void SkinSlider::LayOutGroove() {
  // Zeroing the handle matters when the new skin has no groove: InGroove then fails and
  // LayOutThumb uses the whole width.
  if (groove_region_) DeleteObject(std::exchange(groove_region_, 0));
  if (!groove_) return;
  const SIZE size = PictureSize(groove_.Get());
  const int x = ReadNumber(kGrooveX);
  const int y = ReadNumber(kGrooveY);
  groove_rect_ = {x, y, x + size.cx, y + size.cy};
  groove_region_ = MaskRegion(kGrooveMask, size.cx, size.cy);
  // Moved to the groove's offset, the region is in the trackbar's client coordinates, as mouse
  // positions are.
  OffsetRgn(groove_region_, x, y);
}

void SkinSlider::LayOutThumb(int slider_width, int slider_height) {
  if (!thumb_picture_ || !thumb_.window()) return;
  const SIZE size = PictureSize(thumb_picture_.Get());
  const int x = ReadNumber(kThumbX);
  const int y = ReadNumber(kThumbY);
  thumb_rect_ = {x, y, x + size.cx, y + size.cy};
  thumb_.SetPicture(thumb_picture_);
  Shape(thumb_.window(), MaskRegion(kThumbMask, size.cx, size.cy));
  // The size has to be set before Place, which centres the thumb by its client width; Place then
  // replaces this x and y.
  SetWindowPos(thumb_.window(), 0, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // The track comes from this layout before the thumb is placed on it.
  if (groove_region_) {
    RECT box{};
    GetRgnBox(groove_region_, &box);
    // The groove's box already includes its own offset, and the thumb's is added. With a box from
    // 10 to 110 across and 8 to 12 down, a thumb offset of (5, 2) and a thumb 10 high, the track
    // runs from 15 to 115 with its top at 8 + 2 + 2 - 5 = 7.
    thumb_.SetTrack(x + box.left, x + box.right, box.top + (box.bottom - box.top) / 2 + y - size.cy / 2);
  } else {
    // Without a groove the track spans the trackbar.
    thumb_.SetTrack(x, x + slider_width, slider_height / 2 + y - size.cy / 2);
  }
  thumb_.Place(thumb_.position());
  ShowWindow(thumb_.window(), SW_SHOWNA);
}

void SkinSlider::ReapplyThumbRegion() {
  if (!thumb_picture_ || !thumb_.window()) return;
  Shape(thumb_.window(),
        MaskRegion(kThumbMask, thumb_rect_.right - thumb_rect_.left, thumb_rect_.bottom - thumb_rect_.top));
  thumb_.Place(thumb_.position());
}

void SkinSlider::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window(), &paint);
  if (dc && loaded()) {
    PaintPicture(dc, base_.Get());
    DrawPictureInRegion(dc, groove_.Get(), groove_rect_, groove_region_);
  }
  EndPaint(window(), &paint);
}

bool SkinSlider::InGroove(int x, int y) const { return groove_region_ && PtInRegion(groove_region_, x, y); }

void SkinSlider::Step(int delta) {
  const LONG before = thumb_.position();
  thumb_.Place(before + delta);
  // Place clamps, so at either end of the range nothing moves and the parent hears nothing.
  if (thumb_.position() == before) return;
  PostMessageW(GetParent(window()), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, static_cast<WORD>(thumb_.position())),
               static_cast<LPARAM>(window()));
}

void SkinSlider::PressGroove(int x, int y) {
  if (!InGroove(x, y)) {
    direction_ = Direction::kNone;
    return;
  }
  SetTimer(window(), kRepeatTimer, kRepeatMilliseconds, nullptr);
  if (GetCapture() != window()) SetCapture(window());
  if (x < thumb_.centre()) {
    direction_ = Direction::kDown;
    Step(-1);
  } else {
    direction_ = Direction::kUp;
    Step(+1);
  }
}

// The direction stays as the press set it, so the thumb stops at the cursor instead of swinging
// about it. With the cursor at 50, the centre at 44 and 4 pixels a step, it goes to 48, then 52,
// and stays there.
void SkinSlider::Repeat(int x, int y) {
  if (!InGroove(x, y)) return;
  if (direction_ == Direction::kDown && x < thumb_.centre()) Step(-1);
  if (direction_ == Direction::kUp && x > thumb_.centre()) Step(+1);
}

void SkinSlider::StopRepeat() {
  direction_ = Direction::kNone;
  KillTimer(window(), kRepeatTimer);
}

bool SkinSlider::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_PAINT:
      // The trackbar's own drawing follows, which custom drawing skips.
      Paint();
      return false;
    case WM_ERASEBKGND: return true;
    case WM_LBUTTONDOWN: PressGroove(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)); return true;
    case WM_TIMER: {
      if (GetCapture() != window()) return true;
      POINT cursor{};
      GetCursorPos(&cursor);
      ScreenToClient(window(), &cursor);
      Repeat(cursor.x, cursor.y);
      return true;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() != window()) return false;
      Repeat(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return true;
    case WM_LBUTTONUP:
      StopRepeat();
      // Releasing sends WM_CAPTURECHANGED back here, which runs StopRepeat a second time; by then
      // there is nothing left to stop.
      if (GetCapture() == window()) ReleaseCapture();
      PostMessageW(GetParent(window()), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, static_cast<WORD>(thumb_.position())),
                   static_cast<LPARAM>(window()));
      *result = CallDefault(message, wparam, lparam);
      return true;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // A hold ends with the capture, however it was lost.
      StopRepeat();
      return false;
    case TBM_GETPOS: *result = thumb_.position(); return true;
    case TBM_SETPOS:
      // While the thumb is dragged its window holds the capture, and a position set by the program
      // is dropped so that it can't pull the thumb from the mouse.
      if (GetCapture() != thumb_.window()) thumb_.Place(static_cast<LONG>(lparam));
      return true;
    case OCM__BASE + WM_NOTIFY:
      // The parent hands the control's own notification back; this answer keeps the trackbar from
      // drawing over the pictures.
      if (reinterpret_cast<const NMHDR*>(lparam)->code == NM_CUSTOMDRAW) *result = CDRF_SKIPDEFAULT;
      return true;
    default: return false;
  }
}

}  // namespace skin_window
