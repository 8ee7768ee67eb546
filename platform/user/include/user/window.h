// Window classes, creating and destroying windows, window procedures and the
// window tree.
//
// Classes are process-wide and found by name without regard to ASCII case.
// A window belongs to the thread that created it: its procedure runs on that
// thread, messages sent to it from another thread wait there to be served,
// and only that thread may destroy it; when the thread ends, its windows
// (and their descendants) are gone without a message. Creation sends, in order,
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, all before
// CreateWindowEx returns, and then shows a WS_VISIBLE window; WM_NCCREATE
// answering FALSE or WM_CREATE answering -1 makes creation fail. DestroyWindow destroys the windows the window owns
// first, then sends WM_DESTROY to the window and then to its children (parent
// first), and WM_NCDESTROY to the children and then to the window (children
// first); the handle is dead afterwards.
#pragma once

#include <user/message.h>

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_SAVEBITS = 0x0800;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// The x and width of CreateWindowEx that ask for a default position and size.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Indexes of Get/SetWindowLongPtr; 0 and up address the class's window bytes.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// Indexes of Get/SetClassLongPtr.
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

// GetWindow relations.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// GetAncestor relations.
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

// Window errors reported through GetLastError.
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char16_t* lpszMenuName;
  const char16_t* lpszClassName;  // a name, or an atom made with MAKEINTATOM
  HICON hIconSm;
};
using WNDCLASSEX = WNDCLASSEXW;

// What WM_NCCREATE and WM_CREATE receive through lParam.
struct CREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char16_t* lpszName;
  const char16_t* lpszClass;
  DWORD dwExStyle;
};
using CREATESTRUCT = CREATESTRUCTW;

// A class named by its atom, where a class name is expected.
inline const char16_t* MAKEINTATOM(ATOM atom) {
  return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(atom));
}

// The class's atom, 0 on failure (ERROR_CLASS_ALREADY_EXISTS, or
// ERROR_INVALID_PARAMETER for a missing name or procedure or a wrong cbSize).
// The instance is recorded but does not take part in finding a class.
ATOM RegisterClassExW(const WNDCLASSEXW* window_class);
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
BOOL UnregisterClassW(const char16_t* class_name, HINSTANCE instance);
// Copies a class's description (to make a superclass of it).
BOOL GetClassInfoExW(HINSTANCE instance, const char16_t* class_name, WNDCLASSEXW* window_class);
ULONG_PTR GetClassLongPtrW(HWND window, int index);
// Copies at most count - 1 characters of the window's class name and a
// terminator; the number copied.
int GetClassNameW(HWND window, char16_t* name, int count);
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);

HWND CreateWindowExW(DWORD ex_style, const char16_t* class_name, const char16_t* window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
inline HWND CreateWindowW(const char16_t* class_name, const char16_t* window_name, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowExW(0, class_name, window_name, style, x, y, width, height, parent, menu, instance, param);
}
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a dead handle and
// ERROR_ACCESS_DENIED from a thread other than the window's.
BOOL DestroyWindow(HWND window);

BOOL IsWindow(HWND window);
// The calling thread's id is not needed: the process id goes to `process`.
DWORD GetWindowThreadProcessId(HWND window, DWORD* process);

// Window values; the previous value comes back from Set, 0 with
// ERROR_INVALID_INDEX for an index outside the window bytes. Setting
// GWLP_WNDPROC subclasses the window: the new procedure passes what it does
// not handle on with CallWindowProc to the procedure it replaced.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// What a window procedure does with a message it does not handle itself.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

BOOL SetWindowTextW(HWND window, const char16_t* text);
// Copies at most count - 1 characters and a terminator; the number copied.
int GetWindowTextW(HWND window, char16_t* text, int count);
int GetWindowTextLengthW(HWND window);

// The tree. GetParent answers the parent of a child window and the owner of
// a top-level one.
HWND GetParent(HWND window);
HWND GetAncestor(HWND window, UINT relation);
HWND GetWindow(HWND window, UINT relation);
BOOL IsChild(HWND parent, HWND window);
HWND GetDlgItem(HWND dialog, int id);
// Calls `callback` for each top-level window of `thread`, top of the
// z-order first, until it answers FALSE; hidden and disabled windows count.
// The windows are those alive when the call began. FALSE when the thread
// has no top-level window or the callback stopped the enumeration.
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM param);
BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC callback, LPARAM param);
int GetDlgCtrlID(HWND window);
// The top-level window of class `class_name` (hidden ones too, top of the
// z-order first) whose title is `window_name`, or with any title when that is
// null. When this process has no such window and `window_name` is null, the
// peer finder, when one is set, is asked for a window of the class in another
// process of this user. 0 when nothing is found.
HWND FindWindowW(const char16_t* class_name, const char16_t* window_name);
inline HWND FindWindow(const char16_t* class_name, const char16_t* window_name) {
  return FindWindowW(class_name, window_name);
}

namespace user {

// Looks for a top-level window of `class_name` in another process of this
// user and answers a window of the calling thread that stands in for it:
// what is sent to the stand-in reaches the other window. 0 when there is none.
using PeerWindowFinder = HWND (*)(const char16_t* class_name);
// Sets the finder FindWindow asks (nullptr: none, the default).
void SetPeerWindowFinder(PeerWindowFinder finder);

// The name of a window class of `procedure` alone (hidden windows of a
// component), registered on first use: `prefix`, ":" and the procedure's
// address, so two copies of a component's code never share a class.
const char16_t* PrivateWindowClass(const char* prefix, WNDPROC procedure);

}  // namespace user

inline ATOM RegisterClassEx(const WNDCLASSEXW* window_class) { return RegisterClassExW(window_class); }
inline BOOL UnregisterClass(const char16_t* class_name, HINSTANCE instance) {
  return UnregisterClassW(class_name, instance);
}
inline BOOL GetClassInfoEx(HINSTANCE instance, const char16_t* class_name, WNDCLASSEXW* window_class) {
  return GetClassInfoExW(instance, class_name, window_class);
}
inline HWND CreateWindowEx(DWORD ex_style, const char16_t* class_name, const char16_t* window_name, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowExW(ex_style, class_name, window_name, style, x, y, width, height, parent, menu, instance, param);
}
inline LONG_PTR GetWindowLongPtr(HWND window, int index) { return GetWindowLongPtrW(window, index); }
inline LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
  return SetWindowLongPtrW(window, index, value);
}
inline LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcW(procedure, window, message, wparam, lparam);
}
inline LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}
