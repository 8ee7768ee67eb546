// Window handles, the pointer-sized integers messages carry, and the message
// record a message loop passes around.
#pragma once

#include <gdi/resource.h>  // HINSTANCE
#include <gdi/types.h>

using HWND = uint32_t;  // a 32-bit identifier; 0 is no window
using HMENU = uint32_t;
using ATOM = uint16_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using LONG_PTR = int64_t;
using ULONG_PTR = uint64_t;
using UINT_PTR = uint64_t;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// What WM_COPYDATA carries through lParam: the receiver reads the bytes
// while it handles the message and must copy what it keeps.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  void* lpData;
};

// The halves of a message parameter.
constexpr WORD LOWORD(uint64_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(uint64_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16);
}
// Signed coordinates packed into an lParam by the mouse messages.
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(LOWORD(static_cast<uint64_t>(value))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>(HIWORD(static_cast<uint64_t>(value))); }
