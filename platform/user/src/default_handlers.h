// The default procedure's handlers that live beside the parts they serve.
#pragma once

#include <user/message.h>

namespace user {

// DefWindowProcW calls these through its table, so each must keep the signature of its Handler
// type, and what it returns becomes the answer to the message. The parameters arrive unchanged,
// with the meaning that message gives them: DefaultEraseBackground, for one, takes its device
// context from wparam.
LRESULT DefaultPaint(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultEraseBackground(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultWindowPosChanged(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultNcHitTest(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultSetCursor(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultMouseActivate(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultMouseWheel(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultCancelMode(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultActivate(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultNcButtonDown(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultNcButtonDoubleClick(HWND window, WPARAM wparam, LPARAM lparam);
LRESULT DefaultSysCommand(HWND window, WPARAM wparam, LPARAM lparam);

}  // namespace user
