/*
 * Gives skinned buttons their mouse handling, states and painting. One kind is drawn when its
 * parent reflects WM_DRAWITEM back to it; the latching kind paints itself in WM_PAINT and leaves
 * the picture to its derived class. Both follow the hover by holding the mouse capture while the
 * pointer is in the region, so that the move that leaves it still arrives. Most mouse messages
 * then go on to the old window procedure, while a release is passed on through PassReleaseOn,
 * which settles the capture afterwards.
 */
#include <skin_window/skin_button.h>

#include <user/controls.h>
#include <user/user.h>

namespace skin_window {
namespace {

constexpr const char16_t* kUp = u"Button/ButtonUp/Image/Source";
constexpr const char16_t* kDown = u"Button/ButtonDown/Image/Source";
constexpr const char16_t* kHover = u"Button/ButtonHover/Image/Source";
constexpr const char16_t* kDisable = u"Button/ButtonDisable/Image/Source";
constexpr const char16_t* kFocus = u"Button/ButtonFocus/Image/Source";
constexpr const char16_t* kMask = u"Button/ButtonUp/Image/Mask";

com::ComPtr<IPicture> OrElse(com::ComPtr<IPicture> picture, const com::ComPtr<IPicture>& fallback) {
  return picture ? picture : fallback;
}

void TakeCapture(HWND window) {
  if (GetCapture() != window) SetCapture(window);
}

void DropCapture(HWND window) {
  // A capture that another window has taken meanwhile is left alone.
  if (GetCapture() == window) ReleaseCapture();
}

}  // namespace

bool RegisterButtonSuperclass(HINSTANCE instance, const char16_t* name) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  if (GetClassInfoExW(instance, name, &info)) return true;
  // The copied class information keeps the system button's procedure, so a window of the new class
  // acts as a plain button until a control takes it over.
  if (!GetClassInfoExW(0, WC_BUTTON, &info)) return false;
  info.cbSize = sizeof info;
  info.hInstance = instance;
  info.lpszClassName = name;
  // A failed registration still counts as success when the class exists by now, for instance
  // because another thread registered it after the first query.
  return RegisterClassExW(&info) != 0 || GetClassInfoExW(instance, name, &info);
}

void SkinButton::LoadPictures() {
  up_ = LoadPicture(kUp);
  down_ = LoadPicture(kDown);
  // The Up picture has to be loaded before this, since it stands in for missing ones.
  hover_ = OrElse(LoadPicture(kHover), up_);
  disable_ = OrElse(LoadPicture(kDisable), up_);
}

const char16_t* SkinButton::MaskPath() const { return kMask; }

void SkinButton::SetHover(bool hover) {
  if (hovering_ == hover) return;
  hovering_ = hover;
  RepaintRegion();
}

bool SkinButton::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (InRegion(lparam)) {
        SetHover(true);
        TakeCapture(window());
      } else {
        SetHover(false);
        // During a press the capture is kept even outside the region; otherwise a release out
        // there would go to another window and pressed_ would stay set.
        if (!pressed_) DropCapture(window());
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the second press of a quick pair is a press all the same
      // A press may come with no move over the button before it (the move
      // went to the control that held the capture then): it hovers all the
      // same.
      if (InRegion(lparam)) SetHover(true);
      TakeCapture(window());
      pressed_ = true;
      RepaintRegion();
      return false;
    case WM_LBUTTONUP:
      // Leaving the region before the release cancels the click: hovering_ is false by then and no
      // command is posted.
      if (hovering_ && pressed_) PostCommand();
      pressed_ = false;
      *result = PassReleaseOn(hovering_, message, wparam, lparam);
      return true;
    case OCM__BASE + WM_DRAWITEM: {
      if (!loaded()) return false;
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // Disabled goes before hovered, and Up remains for the rest, so a held button shows Up while
      // the pointer is outside.
      IPicture* picture = up_.Get();
      if (!IsWindowEnabled(window())) {
        picture = disable_.Get();
      } else if (hovering_) {
        // The pressed look follows the old procedure's own state, as reported in the item, and not
        // pressed_.
        picture = item->itemState & ODS_SELECTED ? down_.Get() : hover_.Get();
      }
      PaintPicture(item->hDC, picture);
      *result = TRUE;
      return true;
    }
    case WM_DESTROY:
      hovering_ = pressed_ = false;
      *result = 0;
      return true;
    // The erase is swallowed so that no background shows up before the picture is drawn.
    case WM_ERASEBKGND: *result = 0; return true;
    default: return false;
  }
}

void SkinLatchButton::SetHover(bool hover) {
  if (hovering_ == hover) return;
  hovering_ = hover;
  RepaintRegion();
}

bool SkinLatchButton::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (InRegion(lparam)) {
        SetHover(true);
        TakeCapture(window());
      } else {
        SetHover(false);
        if (!pressed_) DropCapture(window());
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // the second press of a quick pair is a press all the same
      TakeCapture(window());
      hovering_ = pressed_ = true;
      RepaintRegion();
      return false;
    case WM_LBUTTONUP:
      if (!hovering_) {
        DropCapture(window());
      } else if (pressed_) {
        // The latch flips before the command is posted, so a parent that asks with BM_GETCHECK
        // while handling the command gets the new state.
        checked_ = !checked_;
        PostCommand();
      }
      pressed_ = false;
      RepaintRegion();
      *result = PassReleaseOn(hovering_, message, wparam, lparam);
      return true;
    case BM_GETCHECK: *result = checked_ ? BST_CHECKED : BST_UNCHECKED; return true;
    // Any nonzero value latches. The change is painted at once and posts no command, so a parent
    // can set the state without hearing of it as a click.
    case BM_SETCHECK:
      checked_ = wparam != 0;
      RepaintRegion();
      UpdateWindow(window());
      *result = 0;
      return true;
    // Kept from the old procedure, which would otherwise draw its own pressed state over the skin.
    case BM_SETSTATE: *result = 0; return true;
    case WM_ENABLE:
      // The hover must not outlast the change: the button shows its unhovered picture until the
      // next mouse move.
      hovering_ = false;
      RepaintRegion();
      *result = 0;
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw();
      *result = 0;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint run even when nothing is loaded, because they validate the window;
      // without them WM_PAINT would keep coming.
      const HDC dc = BeginPaint(window(), &paint);
      if (dc && loaded()) {
        PaintPicture(dc, IsWindowEnabled(window()) ? Choice(hovering_, pressed_, checked_) : DisabledPicture(checked_));
      }
      EndPaint(window(), &paint);
      *result = 0;
      return true;
    }
    case WM_ERASEBKGND: *result = 0; return true;
    default: return false;
  }
}

void SkinCheckButton::LoadPictures() {
  up_ = LoadPicture(kUp);
  down_ = LoadPicture(kDown);
  focus_ = OrElse(LoadPicture(kFocus), up_);
  hover_ = OrElse(LoadPicture(kHover), up_);
  disable_ = OrElse(LoadPicture(kDisable), up_);
}

const char16_t* SkinCheckButton::MaskPath() const { return kMask; }

IPicture* SkinCheckButton::Choice(bool hover, bool pressed, bool checked) const {
  // Away from the pointer, a latched button shows the Focus picture, whatever the keyboard focus
  // is. Under the pointer it shows Down even when not pressed, so Hover is left for the unlatched,
  // unpressed case.
  if (!hover) return checked ? focus_.Get() : up_.Get();
  return checked || pressed ? down_.Get() : hover_.Get();
}

}  // namespace skin_window
