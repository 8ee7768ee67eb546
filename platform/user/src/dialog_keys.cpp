// The dialog manager's keys: Tab, Shift+Tab, Enter and Esc.
#include <user/controls.h>
#include <user/dialog.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/queue.h>

#include <algorithm>
#include <vector>

namespace {

// The item's own visibility counts, so a dialog still hidden has tab stops.
bool IsTabStop(HWND item) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE));
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Enter: the focused push button, else the default button, else IDOK; a
// disabled button is not pressed.
void PressDefault(HWND dialog) {
  const HWND focus = GetFocus();
  int id = IDOK;
  if (focus && IsChild(dialog, focus) &&
      SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    id = GetDlgCtrlID(focus);
  } else {
    const LRESULT default_id = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(static_cast<uint64_t>(default_id)) == DC_HASDEFID) id = LOWORD(static_cast<uint64_t>(default_id));
  }
  const HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), button);
}

void PressCancel(HWND dialog) {
  const HWND button = GetDlgItem(dialog, IDCANCEL);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), button);
}

// Handles a navigation key the control does not want; false for any other.
bool HandleKey(HWND dialog, const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_CHAR) return false;
  const WPARAM key = message.wParam;
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return false;
  const LRESULT wants = SendMessageW(message.hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message));
  if (wants & DLGC_WANTALLKEYS) return false;
  if (key == VK_TAB && (wants & DLGC_WANTTAB)) return false;
  if (message.message == WM_CHAR) return true;  // the key's character is swallowed with it
  switch (key) {
    case VK_TAB:
      if (const HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
      break;
    case VK_RETURN: PressDefault(dialog); break;
    case VK_ESCAPE: PressCancel(dialog); break;
  }
  return true;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND item = GetWindow(dialog, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT))
    if (IsTabStop(item) || item == control) stops.push_back(item);
  if (previous) std::reverse(stops.begin(), stops.end());
  auto at = std::find(stops.begin(), stops.end(), control);
  // Without a current item the search starts at the first (last) one.
  const size_t start = at == stops.end() ? stops.size() - 1 : static_cast<size_t>(at - stops.begin());
  for (size_t step = 1; step <= stops.size(); ++step) {
    const HWND candidate = stops[(start + step) % stops.size()];
    if (IsTabStop(candidate)) return candidate;
  }
  return control;
}

BOOL IsDialogMessageW(HWND dialog, MSG* message) {
  if (!message || !IsWindow(dialog)) return FALSE;
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
  if (HandleKey(dialog, *message)) return TRUE;
  TranslateMessage(message);
  DispatchMessageW(message);
  return TRUE;
}
