// Sending a parent's notifications back to the control they came from.
#include <user/controls.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/window.h>

namespace user {
namespace {

// The control a notification names, 0 when it names none of `parent`'s.
HWND SourceOf(HWND parent, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto by_id = [&](WPARAM id) { return GetDlgItem(parent, static_cast<int>(id)); };
  switch (message) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL: return static_cast<HWND>(lparam);
    // The source is read from the header that starts every WM_NOTIFY structure, so the pointer
    // must be valid for the whole call.
    case WM_NOTIFY: return lparam ? reinterpret_cast<const NMHDR*>(lparam)->hwndFrom : 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      // A menu's owner-drawn item has no control to answer for it, so it is left to the parent.
      return item && item->CtlType != ODT_MENU ? item->hwndItem : 0;
    }
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    // These carry the control's id in wparam; 0 marks a menu.
    case WM_COMPAREITEM: return wparam ? by_id(wparam) : 0;
    case WM_PARENTNOTIFY: {
      const WORD event = LOWORD(wparam);
      // Creation and destruction pass the child's handle in lparam, the other events its id in the
      // high word of wparam.
      return event == WM_CREATE || event == WM_DESTROY ? static_cast<HWND>(lparam) : by_id(HIWORD(wparam));
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return static_cast<HWND>(lparam);
      return 0;
  }
}

}  // namespace

// The control receives the message moved up by OCM__BASE, so it can tell a reflected WM_COMMAND
// from one of its own. On false, `result` is left untouched.
bool ReflectNotification(HWND parent, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  const HWND control = SourceOf(parent, message, wparam, lparam);
  if (!control || !IsWindow(control) || control == parent) return false;
  const LRESULT answer = SendMessageW(control, OCM__BASE + message, wparam, lparam);
  if (result) *result = answer;
  return true;
}

}  // namespace user
