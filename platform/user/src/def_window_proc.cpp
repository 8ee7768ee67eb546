// The default window procedure: what a window does with the messages its own
// procedure passes on.
#include <user/message_ids.h>

#include "default_handlers.h"
#include "notify.h"
#include "window_impl.h"
#include "window_text.h"

#include <map>
#include <utility>

namespace {

using Handler = LRESULT (*)(HWND window, WPARAM wparam, LPARAM lparam);

// The name may be null, and the text is then left unset. TRUE lets CreateWindowExW go on; a 0
// would make it take the window down again.
LRESULT OnNcCreate(HWND window, WPARAM, LPARAM lparam) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
  if (create && create->lpszName) user::StoreText(window, create->lpszName);
  return TRUE;
}

LRESULT OnSetText(HWND window, WPARAM, LPARAM lparam) {
  user::StoreText(window, reinterpret_cast<const char16_t*>(lparam));
  return TRUE;
}

LRESULT OnGetText(HWND window, WPARAM wparam, LPARAM lparam) {
  return user::CopyText(window, reinterpret_cast<char16_t*>(lparam), static_cast<int>(wparam));
}

LRESULT OnGetTextLength(HWND window, WPARAM, LPARAM) { return user::TextLength(window); }

// The window keeps the icon handles it is given and tells the presenter of a
// top-level window's; the previous icon of that size is the answer.
LRESULT OnSetIcon(HWND window, WPARAM which, LPARAM lparam) {
  // Other icon kinds are refused before anything is changed.
  if (which != ICON_SMALL && which != ICON_BIG) return 0;
  const HICON icon = static_cast<HICON>(lparam);
  HICON previous = 0, small_icon = 0, big_icon = 0;
  bool top_level = false;
  {
    base::MutexLock guard(user::tree_lock);
    const std::shared_ptr<user::Window> w = user::LookUp(window);
    if (!w) return 0;
    HICON& slot = which == ICON_SMALL ? w->small_icon : w->big_icon;
    previous = std::exchange(slot, icon);
    // Both icons are copied under the lock, so the notification can go out after its release and
    // still carry a matching pair.
    small_icon = w->small_icon;
    big_icon = w->big_icon;
    top_level = !(w->style & WS_CHILD);
  }
  if (top_level) user::NotifyIconChanged(window, small_icon, big_icon);
  return static_cast<LRESULT>(previous);
}

// An unknown kind and a window that is gone both read as 0, the same as an icon that was never
// set.
LRESULT OnGetIcon(HWND window, WPARAM which, LPARAM) {
  base::MutexLock guard(user::tree_lock);
  const std::shared_ptr<user::Window> w = user::LookUp(window);
  if (!w) return 0;
  return static_cast<LRESULT>(which == ICON_BIG ? w->big_icon : which == ICON_SMALL ? w->small_icon : 0);
}

// A procedure that wants to keep its window open must handle WM_CLOSE itself and not pass it on.
LRESULT OnClose(HWND window, WPARAM, LPARAM) {
  DestroyWindow(window);
  return 0;
}

// Built on first use and constant afterwards, so lookups need no lock. A new default needs an
// entry here, and a declaration in default_handlers.h if it is defined in another file.
const std::map<UINT, Handler>& Handlers() {
  static const std::map<UINT, Handler> handlers{
      {WM_NCCREATE, OnNcCreate},
      {WM_SETTEXT, OnSetText},
      {WM_GETTEXT, OnGetText},
      {WM_GETTEXTLENGTH, OnGetTextLength},
      {WM_CLOSE, OnClose},
      {WM_SETICON, OnSetIcon},
      {WM_GETICON, OnGetIcon},
      {WM_PAINT, user::DefaultPaint},
      {WM_ERASEBKGND, user::DefaultEraseBackground},
      {WM_WINDOWPOSCHANGED, user::DefaultWindowPosChanged},
      {WM_NCHITTEST, user::DefaultNcHitTest},
      {WM_SETCURSOR, user::DefaultSetCursor},
      {WM_MOUSEACTIVATE, user::DefaultMouseActivate},
      {WM_MOUSEWHEEL, user::DefaultMouseWheel},
      {WM_CANCELMODE, user::DefaultCancelMode},
      {WM_ACTIVATE, user::DefaultActivate},
      {WM_NCLBUTTONDOWN, user::DefaultNcButtonDown},
      {WM_NCLBUTTONDBLCLK, user::DefaultNcButtonDoubleClick},
      {WM_SYSCOMMAND, user::DefaultSysCommand},
  };
  return handlers;
}

}  // namespace

// A message without an entry is answered with 0 and has no other effect. For WM_CREATE that lets
// creation go on, since only -1 stops it, and for WM_NCCALCSIZE it leaves the proposed rectangle
// as it is.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto& handlers = Handlers();
  auto it = handlers.find(message);
  return it == handlers.end() ? 0 : it->second(window, wparam, lparam);
}
