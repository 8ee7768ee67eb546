// Show states, minimizing and maximizing, placements, the screen and its
// work area, system commands and interactive moving and sizing.
//
// ShowWindow sends WM_SHOWWINDOW (status 0) when visibility changes. While
// a top-level window is minimized, the visible windows it owns are hidden
// with WM_SHOWWINDOW status SW_PARENTCLOSING, and shown again with
// SW_PARENTOPENING when it is restored or maximized; an owned window
// minimized on its own stays minimized, and is hidden and shown with its
// owner like the others. Maximizing asks WM_GETMINMAXINFO, whose defaults
// are the work area. A press on HTCAPTION moves the window and one on a
// sizing edge (HTLEFT .. HTBOTTOMRIGHT) sizes it within WM_GETMINMAXINFO's
// tracking limits, through the window system when the presenter can,
// else by following the pointer with the capture; a double click on
// HTCAPTION maximizes or restores a window with WS_MAXIMIZEBOX.
#pragma once

#include <user/message.h>

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// WM_SHOWWINDOW statuses.
inline constexpr LPARAM SW_PARENTCLOSING = 1;
inline constexpr LPARAM SW_PARENTOPENING = 3;

inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;  // screen coordinates for top-level windows
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// System commands (WM_SYSCOMMAND's wParam, low four bits aside).
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

// The edge being dragged, in WM_SIZING and in SC_SIZE's low bits.
inline constexpr WPARAM WMSZ_LEFT = 1;
inline constexpr WPARAM WMSZ_RIGHT = 2;
inline constexpr WPARAM WMSZ_TOP = 3;
inline constexpr WPARAM WMSZ_TOPLEFT = 4;
inline constexpr WPARAM WMSZ_TOPRIGHT = 5;
inline constexpr WPARAM WMSZ_BOTTOM = 6;
inline constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
inline constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The sizes of windows' big and small icons: 32 and 16 pixels square.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;

// The visibility before the call.
BOOL ShowWindow(HWND window, int command);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
int GetSystemMetrics(int index);
// Only SPI_GETWORKAREA, into a RECT.
BOOL SystemParametersInfoW(UINT action, UINT uparam, void* pparam, UINT winini);

namespace user {

// The screen and the part of it windows maximize into; the presenter sets
// them from the display, tests as they need (1024 x 768, all of it work
// area, until then).
void SetScreen(const RECT& screen, const RECT& work_area);

}  // namespace user
