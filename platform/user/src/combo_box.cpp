// The COMBOBOX class as a drop-down list (CBS_DROPDOWNLIST): a list of texts
// of which one is shown; a click opens the list as a popup menu under the
// box, Up and Down step through it, and CBN_SELCHANGE tells the parent when
// the user chose another item.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/menu.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>

#include "builtin_classes.h"
#include "control_support.h"

#include <string>
#include <vector>

namespace user {
namespace {

// Keeps a list of texts and the index of the one shown, and lets the user change that index with
// the mouse or the arrow keys. Both ways end in Choose, which alone notifies the parent; the CB_
// messages that a program sends change the same state silently. The open list is a popup menu
// built for each click and destroyed afterwards, so the items live only in the ComboState of the
// window. Painting draws the box, the chosen text and the arrow from that state.
constexpr int kArrowWidth = 16;

struct ComboState {
  std::vector<std::u16string> items;
  LRESULT selected = CB_ERR;
  HFONT font = 0;
  bool focused = false;
};

void Notify(HWND window, WORD code) {
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), code),
               static_cast<LPARAM>(window));
}

// The user's choice: shown, and told to the parent when it changed.
void Choose(HWND window, ComboState& state, LRESULT index) {
  // Callers may pass an index just past either end: with three items and the last one shown, Down
  // asks for 3 and nothing happens. Choosing the shown item again is not a change either.
  if (index < 0 || index >= static_cast<LRESULT>(state.items.size()) || index == state.selected) return;
  // Stored before the parent is told, so a CB_GETCURSEL sent from its CBN_SELCHANGE handler gets
  // the new index.
  state.selected = index;
  RepaintNow(window);
  Notify(window, CBN_SELCHANGE);
}

void DropDown(HWND window, ComboState& state) {
  if (state.items.empty()) return;
  const HMENU list = CreatePopupMenu();
  for (size_t i = 0; i < state.items.size(); ++i) {
    const UINT checked = static_cast<LRESULT>(i) == state.selected ? MF_CHECKED : MF_UNCHECKED;
    // Menu ids start at 1 because TrackPopupMenuEx with TPM_RETURNCMD answers 0 when the menu is
    // closed without a choice.
    AppendMenuW(list, MF_STRING | checked, i + 1, state.items[i].c_str());
  }
  RECT box;
  GetWindowRect(window, &box);
  const auto chosen = static_cast<LRESULT>(
      TrackPopupMenuEx(list, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, box.left, box.bottom, window, nullptr));
  DestroyMenu(list);
  // Back from id to index: the third item has id 3 and index 2.
  if (chosen > 0) Choose(window, state, chosen - 1);
}

LRESULT OnPaint(HWND window, const ComboState& state) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const bool enabled = IsWindowEnabled(window);
  FillFramed(dc, client, RGB(255, 255, 255), kFrameColor);
  const HGDIOBJ old = SelectControlFont(dc, state.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled ? kTextColor : kDisabledTextColor);
  RECT text{2, 2, client.right - kArrowWidth, client.bottom - 2};
  if (state.focused) {
    // The focused box shows its item selected.
    const HBRUSH selected = CreateSolidBrush(kSelectedColor);
    FillRect(dc, &text, selected);
    DeleteObject(selected);
    SetTextColor(dc, RGB(255, 255, 255));
  }
  // Moved after the highlight is filled, so the text sits two pixels inside it.
  text.left += 2;
  if (state.selected >= 0) {
    const std::u16string& shown = state.items[static_cast<size_t>(state.selected)];
    // DT_NOPREFIX draws an ampersand in an item as it is instead of underlining the next letter.
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // The focused box switched to white text, in which the arrow would vanish on the white face.
  SetTextColor(dc, enabled ? kTextColor : kDisabledTextColor);
  RECT arrow{client.right - kArrowWidth, 0, client.right, client.bottom};
  DrawTextW(dc, u"▼", 1, &arrow, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SelectObject(dc, old);
  EndPaint(window, &paint);
  return 0;
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam, ComboState& state) {
  if (const auto answer = HandleFontMessage(window, message, wparam, lparam, state.font)) return *answer;
  switch (message) {
    case CB_ADDSTRING:
      // Items are appended, never sorted, so the index returned is the old count: 0 for the first
      // text.
      if (lparam == 0) return CB_ERR;
      state.items.emplace_back(reinterpret_cast<const char16_t*>(lparam));
      return static_cast<LRESULT>(state.items.size() - 1);
    case CB_RESETCONTENT:
      state.items.clear();
      // The index must go with the items, or the next paint would read an item that is gone.
      state.selected = CB_ERR;
      InvalidateRect(window, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(state.items.size());
    case CB_GETCURSEL: return state.selected;
    case CB_SETCURSEL:
      // Not the user's choice: no notification. -1 or past the end clears it.
      state.selected = static_cast<LRESULT>(wparam) < static_cast<LRESULT>(state.items.size())
                           ? static_cast<LRESULT>(wparam)
                           : CB_ERR;
      InvalidateRect(window, nullptr, TRUE);
      return state.selected;
    case CB_GETLBTEXTLEN:
      // The length leaves out the terminator, so a buffer for CB_GETLBTEXT needs one character
      // more.
      return wparam < state.items.size() ? static_cast<LRESULT>(state.items[wparam].size()) : CB_ERR;
    case CB_GETLBTEXT: {
      if (wparam >= state.items.size() || lparam == 0) return CB_ERR;
      const std::u16string& item = state.items[wparam];
      // The message carries no buffer size; the caller must have made room for the text and its
      // terminator.
      std::copy(item.begin(), item.end(), reinterpret_cast<char16_t*>(lparam));
      reinterpret_cast<char16_t*>(lparam)[item.size()] = u'\0';
      return static_cast<LRESULT>(item.size());
    }
    case CB_FINDSTRINGEXACT:
      for (size_t i = 0; i < state.items.size(); ++i) {
        if (lparam && state.items[i] == reinterpret_cast<const char16_t*>(lparam)) return static_cast<LRESULT>(i);
      }
      return CB_ERR;
    case WM_LBUTTONDOWN:
      // The focus comes first, so the box can show its highlight while the list is open.
      SetFocus(window);
      DropDown(window, state);
      return 0;
    case WM_KEYDOWN:
      // With nothing selected (-1) or the first item shown, Up asks for 0: the first case selects
      // the first item, the second is dropped by Choose as no change.
      if (wparam == VK_UP) Choose(window, state, state.selected <= 0 ? 0 : state.selected - 1);
      // From -1 this gives 0, so Down also starts at the first item.
      if (wparam == VK_DOWN) Choose(window, state, state.selected + 1);
      return 0;
    // Without this answer a dialog would use the arrow keys to move the focus between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      state.focused = message == WM_SETFOCUS;
      RepaintNow(window);
      return 0;
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    // OnPaint fills the whole client area, so erasing first would just add flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: return OnPaint(window, state);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

LRESULT ComboBoxProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Runs before the state is looked up, so WM_NCCREATE already has one and WM_NCDESTROY no longer
  // does.
  KeepState<ComboState>(window, message);
  ComboState* state = StateOf<ComboState>(window);
  if (!state) return DefWindowProcW(window, message, wparam, lparam);
  return Handle(window, message, wparam, lparam, *state);
}

}  // namespace user
