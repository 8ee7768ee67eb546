// What the window manager keeps for classes and windows. Every field of a
// Window or WindowClass is read and written only with tree_lock held;
// window procedures are always called without it.
#pragma once

#include <base/mutex.h>
#include <user/window.h>

#include <memory>
#include <string>
#include <vector>

namespace user {

class ThreadQueue;

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  WNDCLASSEXW info{};  // lpszClassName points at `name`
  int windows = 0;     // live windows of the class
};

struct Window {
  HWND handle = 0;
  std::shared_ptr<WindowClass> window_class;
  std::shared_ptr<ThreadQueue> queue;  // of the owning thread
  DWORD thread = 0;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = 0;             // child windows only
  HWND owner = 0;              // top-level windows only
  std::vector<HWND> children;  // top of the z-order first
  RECT rect{};                 // in the parent's client coordinates; screen for a top-level window
  RECT client{};               // in the same coordinates as `rect`
  std::u16string text;
  HINSTANCE instance = 0;
  LONG_PTR id = 0;
  LONG_PTR user_data = 0;
  std::vector<uint8_t> extra;
  bool destroying = false;  // DestroyWindow has begun
  // Painting: the invalid part of the client area (client coordinates, 0
  // when none) and whether it is to be erased first.
  HRGN update = 0;
  bool erase = false;
  HRGN shape = 0;        // SetWindowRgn's region, window coordinates; 0 for none
  HICON small_icon = 0;  // WM_SETICON's icons; the caller keeps them alive
  HICON big_icon = 0;
  HBITMAP surface = 0;  // top-level windows: what they and their children draw on
  // Show state: where the window goes when restored, whether a restore from
  // minimized maximizes it again, and whether its owner's minimizing hid it.
  RECT normal{};
  bool restore_to_maximized = false;
  bool hidden_with_owner = false;
};

// The one lock of the window tree and the classes.
extern base::Mutex tree_lock;

// The window of a live handle, or null.
std::shared_ptr<Window> LookUp(HWND handle) REQUIRES(tree_lock);
// As LookUp, taking the lock; sets ERROR_INVALID_WINDOW_HANDLE when dead.
std::shared_ptr<Window> LookUpLocked(HWND handle);
HWND AddWindow(std::shared_ptr<Window> window) REQUIRES(tree_lock);
void RemoveWindow(HWND handle) REQUIRES(tree_lock);
// Every live window owned by `thread`, in no particular order.
std::vector<HWND> WindowsOfThread(DWORD thread) REQUIRES(tree_lock);
// Takes the windows of a thread that has ended out of the tree, with their
// descendants, without calling any window procedure: no thread is left to
// run them.
void DismantleWindowsOfThread(DWORD thread);
// Top-level windows, top of the z-order first.
std::vector<HWND>& TopLevelWindows() REQUIRES(tree_lock);

// The class called `name` (or with atom MAKEINTATOM), or null.
std::shared_ptr<WindowClass> FindClass(const char16_t* name) REQUIRES(tree_lock);

// The top-level window a window belongs to (itself for a top-level window).
std::shared_ptr<Window> TopLevelOf(std::shared_ptr<Window> window) REQUIRES(tree_lock);
// The client area's top-left corner and the window rectangle in screen
// coordinates.
POINT ClientOriginOnScreen(const Window& window) REQUIRES(tree_lock);
RECT WindowRectOnScreen(const Window& window) REQUIRES(tree_lock);
// Whether the window and all its ancestors are visible.
bool IsShownOnScreen(const Window& window) REQUIRES(tree_lock);

// Runs the window's current procedure on the calling thread; 0 for a dead
// window.
LRESULT CallWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace user
