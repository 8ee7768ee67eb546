// Window handles and the message record a message loop passes around.
#pragma once

#include <gdi/types.h>

using HWND = uint32_t;  // a 32-bit identifier; 0 is no window
using HMENU = uint32_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
