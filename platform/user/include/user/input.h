// Input: mouse, keyboard, capture, focus, activation and enabling.
//
// Mouse input goes to the window holding the capture (client messages, no
// hit testing), or else to the deepest visible, enabled window under the
// point whose window region holds it: that window gets WM_NCHITTEST, then
// WM_SETCURSOR, then the message, a client message for HTCLIENT and a
// non-client one otherwise. HTTRANSPARENT passes the point on to the window
// beneath: a lower sibling holding it (and its child there), else the parent.
// Coordinates are signed; the key-state flags carry only the buttons, Shift
// and Control. A press in an inactive top-level window first sends
// WM_MOUSEACTIVATE. The wheel goes to the focus window (else the window
// under the point), 120 per notch. Keys go to the focus window (else the
// active window); the thread's keyboard hooks see each key message when
// the thread's loop takes it, and drop it by answering nonzero.
// A disabled window gets no input and neither do its children; EnableWindow
// sends WM_ENABLE only when the state changes.
#pragma once

#include <user/message.h>

#include <string_view>

// Key-state flags of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

inline constexpr int WHEEL_DELTA = 120;
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM wparam) { return static_cast<SHORT>(HIWORD(wparam)); }

// WM_NCHITTEST answers.
inline constexpr LRESULT HTERROR = -2;
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;

// WM_ACTIVATE states and WM_MOUSEACTIVATE answers.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// Virtual keys.
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F10 = 0x79;

// Keyboard hooks.
using HHOOK = uint32_t;
using HOOKPROC = LRESULT (*)(int code, WPARAM wparam, LPARAM lparam);
inline constexpr int WH_KEYBOARD = 2;
inline constexpr int HC_ACTION = 0;
inline constexpr int HC_NOREMOVE = 3;

HWND SetCapture(HWND window);  // the window that had the capture
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND window);  // the window that had the focus; 0 on failure
HWND GetFocus();
// Activates a top-level window: the window losing activation gets
// WM_NCACTIVATE and WM_ACTIVATE (WA_INACTIVE), then the new one gets both;
// the default procedure gives the focus to a window that is activated.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// Nonzero when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// The high bit (the value is negative) while the key is down.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
BOOL GetCursorPos(POINT* point);
// The deepest visible, enabled window at the point, honouring regions.
HWND WindowFromPoint(POINT point);

// Only thread hooks (thread != 0) of kind WH_KEYBOARD.
HHOOK SetWindowsHookExW(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Passes the call on to the hooks installed before `hook`; 0 after the last.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// The window's shape, in window coordinates; the window owns the region
// from then on (0 removes the shape). Hit testing and drawing honour it.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// Copies the shape into `region`; ERROR (0) when the window has none.
int GetWindowRgn(HWND window, HRGN region);

namespace user {

enum class MouseButton { kLeft, kRight, kMiddle };

// The keys held with an event, as the window system reports them.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// Input from the window system or a test, at a screen point. It takes the
// same routing, hit testing and capture paths whatever its source.
void InjectMouseMove(POINT screen, Modifiers modifiers = {});
void InjectMouseButton(MouseButton button, bool down, POINT screen, Modifiers modifiers = {});
void InjectMouseWheel(int delta, POINT screen, Modifiers modifiers = {});
// `text` is what the key types, which TranslateMessage turns into WM_CHAR.
void InjectKey(UINT virtual_key, bool down, std::u16string_view text = {}, Modifiers modifiers = {});

}  // namespace user
