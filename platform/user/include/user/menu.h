// Popup menus: lists of commands shown in a window of our own while a modal
// loop tracks the pointer and the keys.
//
// TrackPopupMenuEx sends WM_INITMENUPOPUP to the owner (which may still
// change the items), shows the menu at the point (inside the work area),
// and takes the capture. The pointer highlights the item under it; a
// button release over an enabled item chooses it; a press outside the menu,
// Esc, WM_CANCELMODE or losing the capture dismisses it. Up and Down move
// between the enabled items, Enter chooses the highlighted one. Everything
// else the thread receives meanwhile is dispatched as usual; WM_QUIT ends
// the menu and is posted again. With TPM_RETURNCMD the chosen id is
// returned (0 for none); otherwise WM_COMMAND(id, 0) is posted to the owner
// and the answer is whether an item was chosen.
//
// An enabled item with a submenu opens it beside itself when the pointer
// rests on it, when it is clicked, or with Right or Enter (which highlight the
// submenu's first item); the owner gets WM_INITMENUPOPUP(submenu, position)
// first and WM_UNINITMENUPOPUP when it closes. Left and Esc close the deepest
// submenu; so does highlighting another item of a menu above it. Up and Down
// move in the deepest menu. Choosing a submenu's item ends the whole menu
// with that item's id.
#pragma once

#include <gdi/types.h>
#include <user/message.h>

inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;

inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;

// The flags of EnableMenuItem, CheckMenuItem, GetMenuState and AppendMenu.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// MENUITEMINFO's members, types and states.
inline constexpr UINT MIIM_STATE = 0x001;
inline constexpr UINT MIIM_ID = 0x002;
inline constexpr UINT MIIM_SUBMENU = 0x004;
inline constexpr UINT MIIM_TYPE = 0x010;
inline constexpr UINT MIIM_DATA = 0x020;
inline constexpr UINT MIIM_STRING = 0x040;
inline constexpr UINT MIIM_FTYPE = 0x100;
inline constexpr UINT MFT_STRING = 0x000;
inline constexpr UINT MFT_RADIOCHECK = 0x200;
inline constexpr UINT MFT_SEPARATOR = 0x800;
inline constexpr UINT MFS_ENABLED = 0x000;
inline constexpr UINT MFS_GRAYED = 0x003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = 0x008;
inline constexpr UINT MFS_DEFAULT = 0x1000;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  char16_t* dwTypeData;  // the text (MIIM_STRING, or MIIM_TYPE with MFT_STRING)
  UINT cch;
  HBITMAP hbmpItem;
};

// Where the menu must not cover (unused: menus go where they are asked).
struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Inserts before the item `item` names (by command or position); at the
// end when there is none.
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFOW* info);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFOW* info);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
// The command id at a position; -1 (as UINT) for a submenu or no item.
UINT GetMenuItemID(HMENU menu, int position);
// The submenu at a position; 0 for a command or no item.
HMENU GetSubMenu(HMENU menu, int position);
// Copies up to count - 1 characters of the item's text, ended by a zero; the
// number copied (0 for no item).
int GetMenuStringW(HMENU menu, UINT item, char16_t* text, int count, UINT flags);
// The item's MF_ flags; -1 (as UINT) for no item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous MF_GRAYED / MF_DISABLED state; -1 (as DWORD) for no item.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The previous MF_CHECKED state; -1 (as DWORD) for no item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` as a radio item and clears the others from `first` to
// `last` (commands or positions).
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
// The screen rectangle of an item of the menu being tracked.
BOOL GetMenuItemRect(HWND owner, HMENU menu, UINT position, RECT* rect);
