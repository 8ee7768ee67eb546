// Tooltips: a small window of text shown near the pointer after it has
// rested over a tool for the initial delay, and hidden again after the
// pop-up delay, when the pointer leaves the tool or a button is pressed.
//
// A tool is a rectangle of a window (in its client coordinates), or with
// TTF_IDISHWND the whole window whose handle is uId. The tooltip learns
// where the pointer is from the mouse messages its owner relays with
// TTM_RELAYEVENT. The delays run on the window manager's clock, so tests
// move them with user::SetClockForTesting. A press over a tool hides the
// tip until the pointer moves to another tool.
//
// With TTF_SUBCLASS the tooltip relays the tool window's mouse messages
// itself: it puts its own procedure in front of the window's (the window
// itself gets every message as before) until the window's last such tool is
// deleted, the tooltip is destroyed, or the window is. Its procedure is only
// taken out again while it is still the window's; otherwise it stays and
// passes everything on.
#pragma once

#include <user/message.h>
#include <user/message_ids.h>

inline const char16_t* const TOOLTIPS_CLASS = u"tooltips_class32";

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
inline constexpr UINT TTM_DELTOOLW = WM_USER + 51;
inline constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
inline constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;

// TTM_SETDELAYTIME's wParam (lParam: milliseconds, -1 for the default).
inline constexpr WPARAM TTDT_AUTOMATIC = 0;
inline constexpr WPARAM TTDT_RESHOW = 1;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr WPARAM TTDT_INITIAL = 3;

inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_CENTERTIP = 0x0002;
inline constexpr UINT TTF_SUBCLASS = 0x0010;

inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;

struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;  // the window the tool belongs to
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  char16_t* lpszText;
  LPARAM lParam;
  void* lpReserved;
};
