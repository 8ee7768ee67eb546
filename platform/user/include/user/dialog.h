// Dialogs made from templates written in code, the dialog manager and the
// system message box.
//
// A template gives the dialog's style, size and font and its items: each
// a window class, id, style and rectangle in dialog units. A horizontal
// dialog unit is a quarter of the dialog font's average character width,
// a vertical one an eighth of its height. Creating a dialog creates the
// dialog window (class WC_DIALOG unless the template names another whose
// procedure passes on to DefDlgProc), then its items in template order (the
// tab order), gives each the dialog font, and sends WM_INITDIALOG with the
// first tab stop in wParam: an answer of TRUE puts the focus there, FALSE
// leaves it where the dialog procedure put it.
//
// The dialog procedure answers TRUE for a message it handled; the message's
// result is then DWLP_MSGRESULT, except for WM_INITDIALOG, WM_CTLCOLOR*,
// WM_COMPAREITEM, WM_VKEYTOITEM and WM_CHARTOITEM, whose result is the
// answer itself.
//
// DialogBox runs a modal loop: the owner is disabled if it was enabled (and
// enabled again when the dialog ends), IsDialogMessage handles the
// dialog's keys, and every other message of the thread is dispatched. The
// loop ends on EndDialog, whose result DialogBox returns, or on WM_QUIT,
// which it posts again and returns 0.
//
// IsDialogMessage: Tab and Shift+Tab move the focus between visible,
// enabled WS_TABSTOP items; Enter sends WM_COMMAND for the focused push
// button, else the default button (DM_GETDEFID), else IDOK; Esc sends
// WM_COMMAND IDCANCEL. A control that asks for a key (WM_GETDLGCODE) gets
// it instead; Space is the focused button's own.
#pragma once

#include <gdi/types.h>
#include <user/message.h>
#include <user/message_ids.h>
#include <user/window.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline const char16_t* const WC_DIALOG = u"#32770";

inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CONTROL = 0x400;
inline constexpr DWORD DS_CENTER = 0x800;

// Dialog window values (GetWindowLongPtr) and the bytes a dialog class
// needs for them.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = 8;
inline constexpr int DWLP_USER = 16;
inline constexpr int DLGWINDOWEXTRA = 32;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

using INT_PTR = int64_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// One item of a dialog template; the rectangle in dialog units.
struct DialogItem {
  std::u16string class_name;
  std::u16string text;
  int id = 0;
  DWORD style = 0;  // WS_CHILD is added
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  void* create_param = nullptr;  // lpCreateParams of the item's creation
};

struct DialogTemplate {
  DWORD style = WS_POPUP | DS_MODALFRAME;
  DWORD ex_style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // for a top-level dialog, from the owner's client origin
  std::u16string title;
  std::u16string class_name;  // empty: WC_DIALOG
  // Used with DS_SETFONT; otherwise the system font.
  std::u16string font_face;
  WORD point_size = 0;
  std::vector<DialogItem> items;
};

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate& dialog, HWND parent, DLGPROC procedure,
                                LPARAM init);
// -1 when the dialog could not be made.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                                LPARAM init);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
BOOL IsDialogMessageW(HWND dialog, MSG* message);
// Dialog units to pixels for the dialog's font.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The dialog font's base units: width in the low word, height in the high.
LONG GetDialogBaseUnitsOf(HWND dialog);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL SetDlgItemTextW(HWND dialog, int id, const char16_t* text);
UINT GetDlgItemTextW(HWND dialog, int id, char16_t* text, int count);
// The item's text as a decimal number (signed when `is_signed`); 0 with
// *translated FALSE when it is not one or does not fit.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);

// A window that hosts a component answers WM_GETHOSTEDOBJECT with the
// component's IUnknown pointer (no reference added; 0 when it hosts none),
// so a dialog item can be a hosted component. GetDlgItemObject asks the
// item `id` of a dialog; the caller queries the interface it wants.
inline constexpr UINT WM_GETHOSTEDOBJECT = 0x03F0;
void* GetDlgItemObject(HWND dialog, int id);

// The system message box.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;

// Shows `text` with the buttons `type` asks for, owned by `owner`, as a
// modal dialog; the id of the button chosen. Esc chooses Cancel where the
// box has one, and OK in a box with OK alone; otherwise Esc does nothing.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

namespace user {

// While set, MessageBoxW calls `hook` instead of showing a box and returns
// its answer (an empty function shows boxes again).
using MessageBoxHook = std::function<int(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type)>;
void SetMessageBoxHookForTesting(MessageBoxHook hook);

// Centres the window over `owner`, or over the work area when there is no
// owner or it is hidden or minimized, and keeps it inside the work area
// (its top-left corner wins when the window is larger).
void CentreOverOwner(HWND window, HWND owner);

}  // namespace user
