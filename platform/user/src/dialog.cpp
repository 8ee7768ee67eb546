// Dialogs: creation from templates, dialog units, the default dialog
// procedure, the modal loop and EndDialog.
#include <base/no_destructor.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/dialog.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/window_state.h>

#include "dialog_impl.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace user {
namespace {

// The state of every live dialog, by handle. Each is used only on its
// dialog's thread; the lock guards the map.
struct Dialogs {
  std::mutex lock;
  std::map<HWND, std::unique_ptr<DialogState>> states;
};

// Never destroyed, so a dialog still open at process exit does not meet a dead map.
Dialogs& TheDialogs() {
  static base::NoDestructor<Dialogs> dialogs;
  return *dialogs;
}

void KeepState(HWND dialog, std::unique_ptr<DialogState> state) {
  Dialogs& dialogs = TheDialogs();
  std::lock_guard guard(dialogs.lock);
  dialogs.states[dialog] = std::move(state);
}

void ForgetState(HWND dialog) {
  std::unique_ptr<DialogState> state;
  {
    Dialogs& dialogs = TheDialogs();
    std::lock_guard guard(dialogs.lock);
    auto it = dialogs.states.find(dialog);
    // A window refused inside CreateWindowExW can get WM_NCDESTROY before KeepState has run, so a
    // missing entry is normal; CreateDialogIndirectParamW then frees the font.
    if (it == dialogs.states.end()) return;
    state = std::move(it->second);
    dialogs.states.erase(it);
  }
  // Only a font made by DialogFont is deleted, not the stock system font.
  if (state->owns_font) DeleteObject(state->font);
}

// The dialog font (the system font without DS_SETFONT or a face name).
HFONT DialogFont(const DialogTemplate& dialog, bool* owned) {
  *owned = false;
  if (!(dialog.style & DS_SETFONT) || dialog.font_face.empty()) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW description{};
  // Points become pixels at 96 to the inch, rounded: 8 points give (768 + 36) / 72 = 11. The minus
  // sign asks for a character height, not a cell height.
  description.lfHeight = -static_cast<LONG>((dialog.point_size * 96 + 36) / 72);
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  // One place is kept for the ending null, which the zeroed structure already holds.
  std::copy_n(dialog.font_face.begin(), std::min<size_t>(dialog.font_face.size(), LF_FACESIZE - 1),
              description.lfFaceName);
  // If the font cannot be made, the system font stands in and `owned` stays false.
  const HFONT font = CreateFontIndirectW(&description);
  *owned = font != 0;
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The average width of the Latin letters (rounded) and the font's height.
SIZE BaseUnits(HFONT font) {
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  SIZE extent{};
  GetTextMetricsW(dc, &metrics);
  GetTextExtentPoint32W(dc, kLetters, 52, &extent);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The extent covers 52 letters, so dividing by 26 gives twice the average, which is then halved
  // with rounding: 338 gives 13, then 14 / 2 = 7. The floor of 1 keeps the units usable when
  // measuring fails and leaves zeros.
  return SIZE{std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, metrics.tmHeight)};
}

// Rounds to the nearest pixel, halves away from zero: 7 units with base 6 and 4 per base give (42
// + 2) / 4 = 11, and -7 gives -11. The product is 64 bits wide so that it cannot overflow.
int Scale(int units, int base, int per) {
  return static_cast<int>((static_cast<int64_t>(units) * base + (units >= 0 ? per / 2 : -per / 2)) / per);
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// Sizes are scaled apart from positions, so items of equal size in units are equal in pixels
// wherever they stand.
RECT ToPixels(SIZE base, int x, int y, int cx, int cy) {
  const int left = Scale(x, base.cx, 4);
  const int top = Scale(y, base.cy, 8);
  return RECT{left, top, left + Scale(cx, base.cx, 4), top + Scale(cy, base.cy, 8)};
}

// For these messages the dialog procedure's return value is the answer itself; for others
// DefDlgProcW reads DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
  return message == WM_INITDIALOG || message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
         message == WM_CHARTOITEM || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// Controls that report neither code, such as edit fields, are not restyled by SetDefaultId.
bool IsPushButton(HWND window) {
  return window && SendMessageW(window, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

// Makes `id` the default button: the old one loses the default look and
// the new one gets it.
void SetDefaultId(HWND dialog, DialogState& state, int id) {
  const HWND old = state.default_id ? GetDlgItem(dialog, state.default_id) : 0;
  if (IsPushButton(old)) SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  // Stored even if no push button has this id, so DM_GETDEFID returns what was set; 0 means no
  // default.
  state.default_id = id;
  const HWND now = id ? GetDlgItem(dialog, id) : 0;
  if (IsPushButton(now)) SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The first item that calls itself a default push button.
int InitialDefaultId(HWND dialog) {
  for (HWND item = GetWindow(dialog, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT))
    if (SendMessageW(item, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(item);
  return 0;
}

// Stops at the first control that fails and leaves the earlier ones in place; the caller destroys
// the dialog and they go with it.
bool MakeItems(HWND dialog, HINSTANCE instance, const DialogTemplate& dialog_template, const DialogState& state) {
  for (const DialogItem& item : dialog_template.items) {
    const RECT r = ToPixels(state.base_units, item.x, item.y, item.cx, item.cy);
    const HWND control = CreateWindowExW(item.ex_style, item.class_name.c_str(), item.text.c_str(),
                                         item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                         dialog, static_cast<HMENU>(item.id), instance, item.create_param);
    if (!control) return false;
    // No redraw is asked for, since the dialog is not shown yet.
    SendMessageW(control, WM_SETFONT, state.font, FALSE);
  }
  return true;
}

// The dialog's window rectangle: from the owner's client origin for a
// top-level dialog (centred with DS_CENTER), from the parent's for a child.
RECT Placement(const DialogTemplate& dialog, HWND parent, SIZE base) {
  RECT rect = ToPixels(base, dialog.x, dialog.y, dialog.cx, dialog.cy);
  // A child's position is already relative to its parent. For a top-level dialog at pixel 12, 16
  // whose owner's client area starts at 300, 200, the result is 312, 216.
  if (!(dialog.style & WS_CHILD) && parent) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    OffsetRect(&rect, origin.x, origin.y);
  }
  return rect;
}

}  // namespace

// Null for a window without dialog state. The lock covers only the lookup: the pointer is good
// until WM_NCDESTROY reaches ForgetState, so look the state up again after messages that may
// destroy the dialog.
DialogState* DialogStateOf(HWND dialog) {
  Dialogs& dialogs = TheDialogs();
  std::lock_guard guard(dialogs.lock);
  auto it = dialogs.states.find(dialog);
  return it == dialogs.states.end() ? nullptr : it->second.get();
}

void RestoreDialogFocus(HWND dialog) {
  DialogState* state = DialogStateOf(dialog);
  HWND target = state ? state->saved_focus : 0;
  // The control must still be in the dialog, enabled and visible, or the first tab stop takes its
  // place. Its own WS_VISIBLE bit is tested because IsWindowVisible would say no while the dialog
  // itself is hidden. With no tab stop either, the focus is not moved.
  if (!target || !IsChild(dialog, target) || !IsWindowEnabled(target) ||
      !(GetWindowLongW(target, GWL_STYLE) & WS_VISIBLE))
    target = GetNextDlgTabItem(dialog, 0, FALSE);
  if (target) SetFocus(target);
}

void CentreOverOwner(HWND window, HWND owner) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT around = work;
  // A hidden or minimized owner gives no useful centre, so the work area is used instead.
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  int x = around.left + (around.right - around.left - width) / 2;
  int y = around.top + (around.bottom - around.top - height) / 2;
  // The left and top limits are applied last, so a dialog too large for the work area keeps its
  // top left corner in view: 1000 wide in 0 to 800, the minimum gives at most -200 and the maximum
  // brings it back to 0.
  x = std::max<int>(work.left, std::min<int>(x, work.right - width));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
  SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace user

using user::DialogState;
using user::DialogStateOf;

// Creates the window hidden, keeps its state, makes the items, settles default button and focus,
// and shows the dialog last if the template asks for it. State and dialog procedure are attached
// only after CreateWindowExW returns, so messages sent during that call find neither in
// DefDlgProcW.
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate& dialog, HWND parent, DLGPROC procedure,
                                LPARAM init) {
  auto state = std::make_unique<DialogState>();
  state->font = user::DialogFont(dialog, &state->owns_font);
  state->base_units = user::BaseUnits(state->font);
  const RECT rect = user::Placement(dialog, parent, state->base_units);
  const HWND window =
      CreateWindowExW(dialog.ex_style, dialog.class_name.empty() ? WC_DIALOG : dialog.class_name.c_str(),
                      dialog.title.c_str(), dialog.style & ~WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, parent, 0, instance, nullptr);
  if (!window) {
    // The state is not in the map yet, so ForgetState cannot free the font.
    if (state->owns_font) DeleteObject(state->font);
    return 0;
  }
  user::KeepState(window, std::move(state));
  SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  DialogState& kept = *DialogStateOf(window);
  if (!user::MakeItems(window, instance, dialog, kept)) {
    // WM_NCDESTROY, handled through DefDlgProcW, drops the state and its font.
    DestroyWindow(window);
    return 0;
  }
  if (dialog.style & DS_CENTER) user::CentreOverOwner(window, GetWindow(window, GW_OWNER));
  // Found before WM_INITDIALOG, so the procedure can already ask for the default button or change
  // it.
  kept.default_id = user::InitialDefaultId(window);
  const HWND first = GetNextDlgTabItem(window, 0, FALSE);
  // A nonzero answer leaves the focus to the dialog; with 0 the procedure has placed it itself.
  if (SendMessageW(window, WM_INITDIALOG, first, init) && first) SetFocus(first);
  // The procedure may have destroyed the dialog while setting it up.
  if (!IsWindow(window)) return 0;
  // Remembered so that RestoreDialogFocus can return to it at a later activation.
  if (GetFocus() && IsChild(window, GetFocus())) DialogStateOf(window)->saved_focus = GetFocus();
  // A dialog ended during WM_INITDIALOG is never shown here.
  if ((dialog.style & WS_VISIBLE) && !DialogStateOf(window)->ended) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
  }
  return window;
}

// Runs a message loop of its own until EndDialog marks the dialog, the window is destroyed or
// NextModalMessage returns false. The result is -1 if the dialog could not be made, and 0 unless
// EndDialog supplied one.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                                LPARAM init) {
  // A control passed as owner is replaced by its top-level window, which is the one to disable.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  const HWND active_before = GetActiveWindow();
  DialogTemplate hidden = dialog;
  // Shown further down, after the owner has been disabled.
  hidden.style &= ~WS_VISIBLE;
  const HWND window = CreateDialogIndirectParamW(instance, hidden, owner, procedure, init);
  if (!window) return -1;
  DialogStateOf(window)->modal = true;
  // An owner that is already disabled, perhaps by an outer dialog, is not recorded, so the end of
  // this dialog does not enable it early.
  const bool disable_owner = owner && IsWindowEnabled(owner) && !DialogStateOf(window)->ended;
  if (disable_owner) {
    EnableWindow(owner, FALSE);
    DialogStateOf(window)->disabled_owner = owner;
  }
  if (!DialogStateOf(window)->ended) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
  }
  INT_PTR result = 0;
  for (;;) {
    // Tested before the state is read, since a destroyed dialog has none.
    if (!IsWindow(window)) break;
    if (DialogStateOf(window)->ended) {
      result = DialogStateOf(window)->result;
      break;
    }
    MSG message;
    if (!user::NextModalMessage(&message)) break;
    // A message it has handled must not be dispatched a second time.
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // EndDialog gave the owner back its input; a dialog destroyed or ended
  // by WM_QUIT has not.
  if (disable_owner && IsWindow(window) && DialogStateOf(window)->disabled_owner) EnableWindow(owner, TRUE);
  // With the window gone there is no state to ask, so the owner is enabled even if EndDialog has
  // already done it.
  if (disable_owner && !IsWindow(window)) EnableWindow(owner, TRUE);
  // Activation goes back to the window that had it (an outer dialog, when
  // boxes nest), else to the owner, whichever takes input.
  if (IsWindow(window)) {
    // Activation moves while the dialog still exists; otherwise DestroyWindow would find it active
    // and hand activation to the owner, not to the window that had it before.
    if (GetActiveWindow() == window) {
      const HWND back = IsWindowEnabled(active_before) ? active_before : owner;
      if (IsWindowEnabled(back)) SetActiveWindow(back);
    }
    DestroyWindow(window);
  }
  return result;
}

// Only marks the dialog and stores the result. The modal loop sees the mark after the current
// message and destroys the window, while a modeless dialog is just hidden and left for its maker
// to destroy.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = DialogStateOf(dialog);
  if (!IsWindow(dialog) || !state) return FALSE;
  state->ended = true;
  state->result = result;
  // Clearing the record keeps a second EndDialog, or the end of the modal loop, from enabling the
  // owner again.
  if (const HWND owner = std::exchange(state->disabled_owner, 0)) EnableWindow(owner, TRUE);
  // A modal box ended during WM_INITDIALOG also comes this way, because `modal` is set only after
  // creation.
  if (!state->modal) ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

namespace {

LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState* state = DialogStateOf(dialog);
  switch (message) {
    case DM_GETDEFID:
      return state && state->default_id ? MAKELPARAM(static_cast<WORD>(state->default_id), DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (state) user::SetDefaultId(dialog, *state, static_cast<int>(wparam));
      return TRUE;
    case WM_GETFONT: return state ? state->font : 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) {
        user::RestoreDialogFocus(dialog);
      } else if (state) {
        const HWND focus = GetFocus();
        // Saved on deactivation for RestoreDialogFocus, and only if the focus is inside this
        // dialog.
        if (focus && IsChild(dialog, focus)) state->saved_focus = focus;
      }
      return 0;
    case WM_SETFOCUS: user::RestoreDialogFocus(dialog); return 0;
    case WM_NEXTDLGCTL: {
      // With a nonzero low word in lparam, wparam is the control itself; otherwise it is a
      // direction, nonzero for the previous tab stop.
      const HWND target =
          LOWORD(lparam) ? static_cast<HWND>(wparam) : GetNextDlgTabItem(dialog, GetFocus(), wparam != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_CLOSE: {
      const HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // Closing acts as a click on Cancel, posted so that it runs after the current message. A
      // disabled Cancel button blocks it; a missing one does not.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel);
      return 0;
    }
    case WM_NCDESTROY: user::ForgetState(dialog); return DefWindowProcW(dialog, message, wparam, lparam);
    default: return DefWindowProcW(dialog, message, wparam, lparam);
  }
}

}  // namespace

// Offers each message to the dialog procedure first. Zero from it means not handled, and the
// default handling follows.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
  if (procedure) {
    // Cleared before the call, so an answer left from an earlier message is not returned when the
    // procedure sets none.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR answer = procedure(dialog, message, wparam, lparam);
    // WM_NCDESTROY goes on to the default handling even when handled, because ForgetState has to
    // run.
    if (answer && message != WM_NCDESTROY) {
      // A dialog destroyed by its procedure has no DWLP_MSGRESULT left to read.
      if (user::AnswersDirectly(message) || !IsWindow(dialog)) return answer;
      return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    }
  }
  return DefaultDialogHandling(dialog, message, wparam, lparam);
}

// Converts in place: with base units 7 by 14, a rectangle from 0, 0 to 40, 8 becomes 0, 0 to 70,
// 14.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  DialogState* state = DialogStateOf(dialog);
  if (!state || !rect) return FALSE;
  *rect = user::ToPixels(state->base_units, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  return TRUE;
}

// The width is in the low word and the height in the high word; 0 means there is no dialog state.
LONG GetDialogBaseUnitsOf(HWND dialog) {
  DialogState* state = DialogStateOf(dialog);
  return state ? static_cast<LONG>(
                     MAKELPARAM(static_cast<WORD>(state->base_units.cx), static_cast<WORD>(state->base_units.cy)))
               : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, const char16_t* text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, char16_t* text, int count) {
  const HWND item = GetDlgItem(dialog, id);
  // The buffer is emptied, so a caller who ignores the count does not read old contents.
  if (!item) {
    if (text && count > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, text, count));
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  // Set first, so that each early return reports failure; only this flag tells a failed read from
  // a real 0.
  if (translated) *translated = FALSE;
  char16_t text[32] = {};
  if (GetDlgItemTextW(dialog, id, text, 32) == 0) return 0;
  // Blanks around the number, then an optional sign (signed only) and digits.
  std::u16string_view digits(text);
  while (!digits.empty() && digits.front() == u' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == u' ') digits.remove_suffix(1);
  // When is_signed is off the minus stays among the digits and fails the test below, so -5 is
  // refused.
  const bool negative = is_signed && !digits.empty() && digits.front() == u'-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  int64_t value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
    // Checked after each digit, so the 64-bit value cannot overflow. The signed limit is
    // 2147483647, one more after a minus: -2147483648 is accepted, 2147483648 is not.
    if (value > (is_signed ? int64_t{INT32_MAX} + negative : int64_t{UINT32_MAX})) return 0;
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(negative ? -value : value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The value 0xFFFFFFFF is written as -1 when signed and as 4294967295 otherwise.
  const std::string digits = is_signed ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
  const std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(dialog, id, text.c_str());
}

// A missing item gives 0, which cannot be told from an item that answers 0.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wparam, lparam) : 0;
}

// A missing item therefore reads as unchecked.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  // Looked up first because the message's result would not show that the item is missing.
  if (!GetDlgItem(dialog, id)) return FALSE;
  SendDlgItemMessageW(dialog, id, BM_SETCHECK, check, 0);
  return TRUE;
}

// Null if the item is missing or answers the message with 0.
void* GetDlgItemObject(HWND dialog, int id) {
  return reinterpret_cast<void*>(SendDlgItemMessageW(dialog, id, WM_GETHOSTEDOBJECT, 0, 0));
}
