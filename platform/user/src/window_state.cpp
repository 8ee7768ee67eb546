// ShowWindow, minimizing, maximizing and restoring, owned windows following
// their owner, placements, the screen and its work area.
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include "notify.h"
#include "window_impl.h"
#include "window_state_impl.h"

namespace user {
namespace {

// Carries out show commands by changing the minimized and maximized style bits, placing the window
// and reporting the new state. ShowWindow picks Minimize, Maximize or Restore, which call Reshape
// before SetWindowPos; it then makes the window visible and, for some commands, active. Minimizing
// hides and marks the visible windows that the window owns, and leaving the minimized shape shows
// the marked ones again. tree_lock is held just for short accesses to Window fields and released
// before messages are sent, since window procedures run without it. The screen and work area have
// a lock of their own.
base::Mutex screen_lock;
RECT screen GUARDED_BY(screen_lock){0, 0, 1024, 768};
RECT work_area GUARDED_BY(screen_lock){0, 0, 1024, 768};

// With these flags SetWindowPos ignores the zeros passed for position, size and z-order.
constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;

enum class Shape { kNormal, kMinimized, kMaximized };

// The minimized bit wins when both bits are set. A dead window reads as style 0 and so counts as
// normal, which is why IsIconic and IsZoomed also ask IsWindow.
Shape ShapeOf(HWND window) {
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  return style & WS_MINIMIZE ? Shape::kMinimized : style & WS_MAXIMIZE ? Shape::kMaximized : Shape::kNormal;
}

void SetVisible(HWND window, bool visible, LPARAM status) {
  // A nonzero status sends the message even when visibility would not change.
  if (static_cast<bool>(IsWindowVisible(window)) == visible && !status) return;
  SendMessageW(window, WM_SHOWWINDOW, visible ? TRUE : FALSE, status);
  SetWindowPos(window, 0, 0, 0, 0, 0, kKeepPlace | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// The visible top-level windows `owner` owns, or those its minimizing hid.
std::vector<HWND> OwnedWindows(HWND owner, bool hidden_with_owner) {
  // The handles are copied out under the lock so that callers can send messages after it is
  // released. Only direct ownership counts; windows owned by an owned window are not listed.
  base::MutexLock guard(tree_lock);
  std::vector<HWND> owned;
  for (HWND handle : TopLevelWindows()) {
    auto window = LookUp(handle);
    if (window->owner != owner) continue;
    if (hidden_with_owner ? window->hidden_with_owner : static_cast<bool>(window->style & WS_VISIBLE))
      owned.push_back(handle);
  }
  return owned;
}

void HideOwned(HWND owner) {
  for (HWND window : OwnedWindows(owner, false)) {
    {
      base::MutexLock guard(tree_lock);
      // Only windows visible at this moment get the mark, so one the program had already hidden
      // stays hidden when the owner comes back.
      LookUp(window)->hidden_with_owner = true;
    }
    SetVisible(window, false, SW_PARENTCLOSING);
  }
}

void ShowOwned(HWND owner) {
  for (HWND window : OwnedWindows(owner, true)) {
    {
      base::MutexLock guard(tree_lock);
      // The mark is used up here; otherwise a window the program hides later would reappear at the
      // owner's next restore.
      LookUp(window)->hidden_with_owner = false;
    }
    SetVisible(window, true, SW_PARENTOPENING);
  }
}

// Sets the minimized and maximized style bits and keeps the normal
// rectangle when leaving the normal shape.
void Reshape(HWND handle, Shape to) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  const bool was_normal = !(window->style & (WS_MINIMIZE | WS_MAXIMIZE));
  // A step from maximized to minimized leaves `normal` alone. A window at {10, 10, 210, 160} that
  // is maximized and then minimized still has that rectangle to return to, not the maximized one.
  if (was_normal && to != Shape::kNormal) window->normal = window->rect;
  // This has to read the maximized bit before the next statement clears it.
  if (to == Shape::kMinimized) window->restore_to_maximized = window->style & WS_MAXIMIZE;
  window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  if (to == Shape::kMinimized) window->style |= WS_MINIMIZE;
  if (to == Shape::kMaximized) window->style |= WS_MAXIMIZE;
}

RECT NormalRect(HWND handle) {
  base::MutexLock guard(tree_lock);
  return LookUp(handle)->normal;
}

}  // namespace

// Fills in defaults and lets the window procedure change them. A work area of {0, 40, 1024, 768}
// offers a maximized size of 1024 by 728 at (0, 40). Call it without tree_lock, as it sends a
// message.
MINMAXINFO MinMaxInfo(HWND window) {
  RECT area;
  GetWorkArea(&area);
  MINMAXINFO info{};
  info.ptMaxSize = POINT{area.right - area.left, area.bottom - area.top};
  info.ptMaxPosition = POINT{area.left, area.top};
  info.ptMinTrackSize = POINT{1, 1};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

namespace {

void Minimize(HWND window) {
  // Reshaping an already minimized window would find the maximized bit clear and lose
  // restore_to_maximized.
  if (ShapeOf(window) == Shape::kMinimized) return;
  Reshape(window, Shape::kMinimized);
  // The window's rectangle stays as it was; only the style bits and the frame change.
  SetWindowPos(window, 0, 0, 0, 0, 0, kKeepPlace | SWP_FRAMECHANGED);
  NotifyStateChanged(window, true, false);
  HideOwned(window);
}

void Maximize(HWND window) {
  // Must be read before Reshape clears the minimized bit, as it decides whether owned windows are
  // shown at the end.
  const bool was_minimized = ShapeOf(window) == Shape::kMinimized;
  const MINMAXINFO info = MinMaxInfo(window);
  Reshape(window, Shape::kMaximized);
  SetWindowPos(window, 0, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x, info.ptMaxSize.y,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  NotifyStateChanged(window, false, true);
  if (was_minimized) ShowOwned(window);
}

// `back_to_maximized` is true for SW_RESTORE alone. A window minimized while maximized then
// becomes maximized again, whereas SW_SHOWNORMAL takes it straight to its normal rectangle.
void Restore(HWND window, bool back_to_maximized) {
  const Shape shape = ShapeOf(window);
  if (shape == Shape::kNormal) return;
  bool maximize_again;
  {
    base::MutexLock guard(tree_lock);
    maximize_again = back_to_maximized && shape == Shape::kMinimized && LookUp(window)->restore_to_maximized;
  }
  // The window is still minimized here, so Maximize sees that and shows the owned windows itself.
  if (maximize_again) return Maximize(window);
  Reshape(window, Shape::kNormal);
  // Reshape to the normal shape does not write `normal`, so the saved rectangle is still there to
  // read.
  const RECT normal = NormalRect(window);
  SetWindowPos(window, 0, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  NotifyStateChanged(window, false, false);
  if (shape == Shape::kMinimized) ShowOwned(window);
}

bool Activates(int command) {
  return command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED || command == SW_SHOW || command == SW_RESTORE ||
         command == SW_SHOWDEFAULT;
}

}  // namespace

void GetWorkArea(RECT* area) {
  base::MutexLock guard(screen_lock);
  *area = work_area;
}

// Only stores the values: no window is moved or told, and a maximized window keeps its size until
// it is maximized again.
void SetScreen(const RECT& new_screen, const RECT& new_work_area) {
  base::MutexLock guard(screen_lock);
  screen = new_screen;
  work_area = new_work_area;
}

}  // namespace user

// The result is whether the window's own visible bit was set before the call, not whether the
// command worked. It is read first because the commands below change it.
BOOL ShowWindow(HWND window, int command) {
  if (!IsWindow(window)) return FALSE;
  const BOOL was_visible = (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE:
      user::SetVisible(window, false, 0);
      // Activation passes to the owner, or to no window when there is none.
      if (GetActiveWindow() == window) SetActiveWindow(GetWindow(window, GW_OWNER));
      return was_visible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: user::Minimize(window); break;
    case SW_SHOWMAXIMIZED: user::Maximize(window); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT: user::Restore(window, command == SW_RESTORE); break;
    // Commands without a case, such as SW_SHOW, keep the current shape and only make the window
    // visible.
    default: break;
  }
  user::SetVisible(window, true, 0);
  // Only a window without a parent is activated, and only after it has been shown.
  if (user::Activates(command) && !GetAncestor(window, GA_PARENT)) SetActiveWindow(window);
  return was_visible;
}

BOOL IsIconic(HWND window) { return user::ShapeOf(window) == user::Shape::kMinimized && IsWindow(window); }
BOOL IsZoomed(HWND window) { return user::ShapeOf(window) == user::Shape::kMaximized && IsWindow(window); }

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
  if (!placement) return FALSE;
  base::MutexLock guard(user::tree_lock);
  auto window = user::LookUp(handle);
  if (!window) return FALSE;
  const bool minimized = window->style & WS_MINIMIZE;
  const bool maximized = window->style & WS_MAXIMIZE;
  placement->length = sizeof *placement;
  placement->flags = minimized && window->restore_to_maximized ? WPF_RESTORETOMAXIMIZED : 0;
  placement->showCmd = minimized ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // In the normal shape `normal` may be out of date, since Reshape saves it only on leaving that
  // shape; the current rectangle is the right answer then.
  placement->rcNormalPosition = minimized || maximized ? window->normal : window->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement) {
  if (!placement || !IsWindow(handle)) return FALSE;
  const RECT& normal = placement->rcNormalPosition;
  bool normal_now;
  {
    base::MutexLock guard(user::tree_lock);
    auto window = user::LookUp(handle);
    window->normal = normal;
    window->restore_to_maximized = placement->flags & WPF_RESTORETOMAXIMIZED;
    normal_now = !(window->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  // A normal window is moved before ShowWindow runs, because maximizing or minimizing it there
  // saves its current rectangle over `normal`. In another shape the stored rectangle waits for
  // Restore.
  if (normal_now)
    SetWindowPos(handle, 0, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(handle, static_cast<int>(placement->showCmd));
  return TRUE;
}

int GetSystemMetrics(int index) {
  base::MutexLock guard(user::screen_lock);
  switch (index) {
    case SM_CXSCREEN: return user::screen.right - user::screen.left;
    case SM_CYSCREEN: return user::screen.bottom - user::screen.top;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    // An unknown index gives 0 and sets no error.
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* pparam, UINT) {
  if (action != SPI_GETWORKAREA || !pparam) return FALSE;
  user::GetWorkArea(static_cast<RECT*>(pparam));
  return TRUE;
}
