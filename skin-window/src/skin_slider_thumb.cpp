/*
 * Runs the slider's thumb as a child window that can be dragged along a track in the trackbar.
 * SetTrack gives the track in the trackbar's client coordinates and has to come before Place.
 * Place turns a position into pixels and PositionAt turns the cursor back into a position, both
 * through the range read from the trackbar. A drag lasts from button down to button up under the
 * mouse capture and posts WM_HSCROLL to the trackbar's parent.
 */
#include <skin_window/skin_picture.h>
#include <skin_window/skin_slider_thumb.h>

#include <user/controls.h>
#include <user/user.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace skin_window {
namespace {

constexpr const char16_t* kThumbClass = u"ZnSkinSliderThumb";

void RegisterThumbClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = procedure;
    info.lpszClassName = kThumbClass;
    return RegisterClassExW(&info) != 0;
  }();
  (void)registered;
}

}  // namespace

SkinSliderThumb::~SkinSliderThumb() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

bool SkinSliderThumb::Create(HWND trackbar) {
  if (window_) return false;
  RegisterThumbClass(&Procedure);
  trackbar_ = trackbar;
  window_ = CreateWindowExW(0, kThumbClass, u"", WS_CHILD, 0, 0, 0, 0, trackbar, 0, 0, nullptr);
  if (!window_) return false;
  // Messages sent during creation arrive before this pointer is stored, and Procedure gives them
  // to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void SkinSliderThumb::SetTrack(int left, int right, int top) {
  track_left_ = left;
  track_right_ = right;
  top_ = top;
}

SkinSliderThumb::Range SkinSliderThumb::ReadRange() const {
  const auto min = static_cast<LONG>(SendMessageW(trackbar_, TBM_GETRANGEMIN, 0, 0));
  const auto max = static_cast<LONG>(SendMessageW(trackbar_, TBM_GETRANGEMAX, 0, 0));
  // std::clamp needs its bounds in order, so a range of 5 to 3 becomes 5 to 5.
  return {min, std::max(min, max)};
}

// Pixels per position; 0 for an empty range, which puts the thumb at the left end of the track.
double SkinSliderThumb::Scale(const Range& range) const {
  if (range.max <= range.min) return 0;
  return (static_cast<double>(track_right_) - track_left_) / (static_cast<double>(range.max) - range.min);
}

POINT SkinSliderThumb::Origin() const {
  POINT origin{track_left_, top_};
  ClientToScreen(trackbar_, &origin);
  return origin;
}

bool SkinSliderThumb::Place(LONG position) {
  if (!window_) return false;
  const Range range = ReadRange();
  position = std::clamp(position, range.min, range.max);
  const POINT origin = Origin();
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right;
  // With a track from 10 to 110, a range of 0 to 10, a thumb 8 wide and the track's left end at
  // screen x 210, position 3 gives 30 + 210 - 4 = 236, and the centre below becomes 236 + 4 - 200
  // = 40.
  const int x =
      static_cast<int>(std::trunc((static_cast<double>(position) - range.min) * Scale(range) + origin.x - width / 2));
  // The centre is kept in trackbar coordinates, so that it stays right when
  // the windows move on the screen.
  centre_ = x + width / 2 - (origin.x - track_left_);
  const bool same = position == position_;
  position_ = position;
  POINT at{x, origin.y};
  ScreenToClient(trackbar_, &at);
  SetWindowPos(window_, 0, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return same;
}

LONG SkinSliderThumb::PositionAt(int screen_x) const {
  const Range range = ReadRange();
  const double scale = Scale(range);
  if (scale == 0) return range.min;
  // Half a step is added so that truncation picks the nearest position. In the example in Place,
  // screen x 244 gives 3.9, so 3, and 245 gives 4.
  const double position = (screen_x - Origin().x + 0.5 * scale) / scale + range.min;
  return static_cast<LONG>(std::trunc(std::clamp<double>(position, range.min, range.max)));
}

void SkinSliderThumb::PostScroll(WORD code) const {
  // The message has only 16 bits for the position: 70000 arrives as 4464.
  PostMessageW(GetParent(trackbar_), WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position_)),
               static_cast<LPARAM>(trackbar_));
}

LRESULT SkinSliderThumb::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* thumb = reinterpret_cast<SkinSliderThumb*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!thumb) return DefWindowProcW(window, message, wparam, lparam);
  // The window can go before this object, along with the trackbar; clearing the handle keeps the
  // destructor from using it.
  if (message == WM_NCDESTROY) thumb->window_ = 0;
  LRESULT result = 0;
  if (thumb->OnMessage(message, wparam, lparam, &result)) return result;
  return DefWindowProcW(window, message, wparam, lparam);
}

bool SkinSliderThumb::OnMessage(UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window_, &paint);
      RECT client{};
      GetClientRect(window_, &client);
      if (dc) DrawPicture(dc, picture_.Get(), client);
      EndPaint(window_, &paint);
      *result = 0;
      return true;
    }
    case WM_LBUTTONDOWN:
      dragging_ = true;
      SetCapture(window_);
      return false;
    case WM_MOUSEMOVE: {
      if (dragging_) {
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // Screen coordinates are needed because the thumb itself moves during the drag.
        ClientToScreen(window_, &at);
        const LONG position = PositionAt(at.x);
        if (position != position_) {
          Place(position);
          PostScroll(TB_THUMBTRACK);
        }
      }
      *result = 0;
      return true;
    }
    case WM_LBUTTONUP: {
      // Only a release that ends a drag (a press on the thumb, the capture
      // held since) reports where the thumb is.
      const bool dragged = std::exchange(dragging_, false);
      // The flag was taken first because ReleaseCapture sends WM_CAPTURECHANGED, which clears it.
      if (GetCapture() == window_) ReleaseCapture();
      if (dragged) PostScroll(TB_THUMBPOSITION);
      return false;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: dragging_ = false; return false;
    case WM_ERASEBKGND: *result = 0; return true;
    default: return false;
  }
}

}  // namespace skin_window
