// The built-in control classes every process has: BUTTON, STATIC, EDIT,
// COMBOBOX and the trackbar, the messages they answer and the notifications they send to
// their parent, and reflection of those notifications back to the control.
//
// BUTTON (class style CS_DBLCLKS; a double click counts as a press):
// - A press takes the capture and the focus and sends BM_SETSTATE(TRUE) to
//   the button; moving with the capture sends BM_SETSTATE(inside the client
//   area); the release sends BM_SETSTATE(FALSE) and releases the capture.
//   Space down and up on the focused button do the same without capture.
// - The click happens on release only when the pushed state (BST_PUSHED) is
//   still set, so a procedure that swallows BM_SETSTATE gets no click. A
//   click toggles an auto check box (BM_GETCHECK and BM_SETCHECK sent to the
//   button itself) and then sends WM_COMMAND(id, BN_CLICKED) to the parent.
// - An owner-drawn button (BS_OWNERDRAW) sends BN_CLICKED for Space only:
//   a mouse click on it is the subclassing procedure's to report, so one
//   click never gives two commands.
// - Painting an owner-drawn button sends WM_DRAWITEM to the parent with
//   ODS_SELECTED while pushed, ODS_FOCUS while focused and ODS_DISABLED
//   while disabled; a change of state, focus or enabling repaints at once.
//
// STATIC: text drawn with DrawText (word break, line feeds, & prefixes
// unless SS_NOPREFIX) over the brush WM_CTLCOLORSTATIC answers (0: the
// face colour); SS_BITMAP shows STM_SETIMAGE's bitmap, which it does not
// own, and sizes itself to it. Without SS_NOTIFY it answers HTTRANSPARENT,
// so clicks reach the window below; with it, a press sends STN_CLICKED to
// the parent.
//
// Trackbar (TRACKBAR_CLASS): a range (0 to 100 at first) and a position
// kept inside it; keys and clicks move the position and send WM_HSCROLL
// (WM_VSCROLL with TBS_VERT) with a TB_ code to the parent. Painting first
// sends NM_CUSTOMDRAW (CDDS_PREPAINT) to the parent; CDRF_SKIPDEFAULT
// leaves the trackbar undrawn. Its children are never painted over.
#pragma once

#include <gdi/resource.h>  // IMAGE_BITMAP
#include <gdi/types.h>
#include <user/message.h>
#include <user/message_ids.h>

inline const char16_t* const WC_BUTTON = u"Button";
inline const char16_t* const WC_STATIC = u"Static";
inline const char16_t* const WC_EDIT = u"Edit";
inline const char16_t* const WC_COMBOBOX = u"ComboBox";
inline const char16_t* const TRACKBAR_CLASS = u"msctls_trackbar32";

inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_VKEYTOITEM = 0x002E;
inline constexpr UINT WM_CHARTOITEM = 0x002F;
inline constexpr UINT WM_COMPAREITEM = 0x0039;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_GETDLGCODE = 0x0087;

// Reflected notifications arrive at the control as the message + OCM__BASE.
inline constexpr UINT OCM__BASE = WM_USER + 0x1C00;

// Button styles (the low four bits are the type).
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_NOTIFY = 0x4000;

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;

inline constexpr LRESULT BST_UNCHECKED = 0x0;
inline constexpr LRESULT BST_CHECKED = 0x1;
inline constexpr LRESULT BST_PUSHED = 0x4;
inline constexpr LRESULT BST_FOCUS = 0x8;

inline constexpr WORD BN_CLICKED = 0;

// Owner drawing.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 0x1;
inline constexpr UINT ODA_SELECT = 0x2;
inline constexpr UINT ODA_FOCUS = 0x4;
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODS_GRAYED = 0x2;
inline constexpr UINT ODS_DISABLED = 0x4;
inline constexpr UINT ODS_CHECKED = 0x8;
inline constexpr UINT ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};

// Static styles (the low five bits are the type).
inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_BITMAP = 0x0E;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD SS_NOPREFIX = 0x80;
inline constexpr DWORD SS_NOTIFY = 0x100;

inline constexpr WORD STN_CLICKED = 0;

// EDIT, single-line: typed characters (ES_NUMBER: digits only) up to its
// limit, the caret keys with Shift selecting, a click placing the caret, a
// keyboard focus selecting all; EN_CHANGE to the parent after each change the
// user makes (not after WM_SETTEXT).
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_NUMBER = 0x2000;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;  // -1 stands for the end
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_SETLIMITTEXT = 0x00C5;  // 0: the default limit
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;

// COMBOBOX, as a drop-down list only: texts added in order, one of them
// selected and shown; a click opens the list under the box (a popup menu),
// Up and Down step through it. CBN_SELCHANGE goes to the parent when the user
// chose another item (not after CB_SETCURSEL).
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr WORD CBN_SELCHANGE = 1;

inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

// Trackbar styles, messages and scroll codes.
inline constexpr DWORD TBS_HORZ = 0x0;
inline constexpr DWORD TBS_VERT = 0x2;
inline constexpr DWORD TBS_NOTICKS = 0x10;

inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;

inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

// Notifications through WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
inline constexpr DWORD CDDS_PREPAINT = 0x1;
inline constexpr DWORD CDDS_POSTPAINT = 0x2;
inline constexpr LRESULT CDRF_DODEFAULT = 0x0;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x4;

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  ULONG_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};

// What a control answers to WM_GETDLGCODE.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16);
}

namespace user {

// Sends a notification a parent received back to the control it came from,
// as the message + OCM__BASE: WM_COMMAND, WM_HSCROLL, WM_VSCROLL and
// WM_CTLCOLOR* name the control in lParam, WM_NOTIFY in NMHDR.hwndFrom,
// WM_DRAWITEM in DRAWITEMSTRUCT.hwndItem (not for menus), WM_MEASUREITEM,
// WM_DELETEITEM and WM_COMPAREITEM by the id in wParam, WM_PARENTNOTIFY by
// lParam for creation and destruction and by the id in wParam's high word
// otherwise. True with the control's answer in `result` when there was a
// control to send to; false (the parent handles the message) otherwise.
bool ReflectNotification(HWND parent, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

}  // namespace user
