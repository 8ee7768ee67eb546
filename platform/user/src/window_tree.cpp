// The table of live windows and the tree queries.
#include <base/handle_table.h>
#include <base/no_destructor.h>
#include <kernel/error.h>
#include <kernel/thread.h>

#include "window_impl.h"

#include <unistd.h>
#include <algorithm>

namespace user {

// Holds the table that turns handles into windows and answers questions about parents, owners,
// siblings and threads. Links between windows are stored as handles and resolved with LookUp, all
// under tree_lock. Code that runs a window procedure or callback first copies what it needs and
// releases the lock, so the called code can use these functions itself.
base::Mutex tree_lock;

namespace {

struct Tree {
  base::HandleTable<std::shared_ptr<Window>, HWND> table;
  std::vector<HWND> all;        // every live window
  std::vector<HWND> top_level;  // top of the z-order first
};

Tree& TheTree() {
  static base::NoDestructor<Tree> tree;  // windows may outlive static destruction
  return *tree;
}

}  // namespace

std::shared_ptr<Window> LookUp(HWND handle) { return TheTree().table.Find(handle).value_or(nullptr); }

std::shared_ptr<Window> LookUpLocked(HWND handle) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// Makes the handle live but puts it in neither the top-level list nor a parent's children. On
// failure it returns 0 and records nothing.
HWND AddWindow(std::shared_ptr<Window> window) {
  Tree& tree = TheTree();
  const HWND handle = tree.table.Add(window);
  if (!handle) return 0;
  window->handle = handle;
  tree.all.push_back(handle);
  return handle;
}

// Does not touch the parent's `children`. The Window object itself lasts as long as someone holds
// a shared_ptr to it.
void RemoveWindow(HWND handle) {
  Tree& tree = TheTree();
  tree.table.Remove(handle);
  std::erase(tree.all, handle);
  std::erase(tree.top_level, handle);
}

std::vector<HWND> WindowsOfThread(DWORD thread) {
  std::vector<HWND> found;
  for (HWND handle : TheTree().all)
    if (auto window = LookUp(handle); window && window->thread == thread) found.push_back(handle);
  return found;
}

// This is the live list, not a copy: the reference may be used only while tree_lock is held.
std::vector<HWND>& TopLevelWindows() { return TheTree().top_level; }

LRESULT CallWindow(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC procedure = nullptr;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window) return 0;
    // Copied so the procedure runs unlocked; it may call back into functions that take tree_lock.
    procedure = window->procedure;
  }
  return procedure ? procedure(handle, message, wparam, lparam) : 0;
}

}  // namespace user

using user::LookUp;
using user::tree_lock;

BOOL IsWindow(HWND window) {
  base::MutexLock guard(tree_lock);
  return LookUp(window) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND handle, DWORD* process) {
  auto window = user::LookUpLocked(handle);
  if (!window) return 0;
  if (process) *process = static_cast<DWORD>(getpid());
  // LookUpLocked has released the lock, so it is taken again to read the field. The shared_ptr
  // keeps the object valid even if the window was removed in between.
  base::MutexLock guard(tree_lock);
  return window->thread;
}

HWND GetParent(HWND handle) {
  auto window = user::LookUpLocked(handle);
  if (!window) return 0;
  base::MutexLock guard(tree_lock);
  return window->style & WS_CHILD ? window->parent : window->owner;
}

HWND GetAncestor(HWND handle, UINT relation) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (relation) {
    case GA_PARENT: return window->parent;
    case GA_ROOT:
      while (window->parent) window = LookUp(window->parent);
      return window->handle;
    case GA_ROOTOWNER:
      // Climbs parents, then crosses to the owner, and repeats. For a button in a dialog owned by
      // a main window, it goes button, dialog, main window.
      for (;;) {
        while (window->parent) window = LookUp(window->parent);
        if (!window->owner) return window->handle;
        window = LookUp(window->owner);
      }
    default: return 0;
  }
}

HWND GetWindow(HWND handle, UINT relation) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Owner and first child are answered before the sibling search, so they work for a window that
  // is in no z-order list.
  if (relation == GW_OWNER) return window->owner;
  if (relation == GW_CHILD) return window->children.empty() ? 0 : window->children.front();
  // Siblings are the parent's children, or the top-level windows when there is no parent. Both run
  // from the top of the z-order down, so GW_HWNDNEXT means the one below.
  const std::vector<HWND>* siblings = &user::TopLevelWindows();
  if (window->parent) siblings = &LookUp(window->parent)->children;
  auto it = std::find(siblings->begin(), siblings->end(), handle);
  if (it == siblings->end()) return 0;
  switch (relation) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return it + 1 == siblings->end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == siblings->begin() ? 0 : *(it - 1);
    default: return 0;
  }
}

BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC callback, LPARAM param) {
  std::vector<HWND> windows;
  {
    base::MutexLock guard(tree_lock);
    for (HWND handle : user::TopLevelWindows())
      if (auto window = LookUp(handle); window && window->thread == thread) windows.push_back(handle);
  }
  // The callback runs unlocked: it may enable, create or destroy windows.
  for (HWND handle : windows)
    if (IsWindow(handle) && !callback(handle, param)) return FALSE;
  // FALSE means either that the thread had no top-level windows or, above, that the callback
  // stopped the walk.
  return windows.empty() ? FALSE : TRUE;
}

BOOL IsChild(HWND parent, HWND handle) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  // The walk compares parents only, so a window is not its own child, and owners do not count.
  while (window && window->parent) {
    if (window->parent == parent) return TRUE;
    window = LookUp(window->parent);
  }
  return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(dialog);
  if (!window) return 0;
  // Looks at direct children only, topmost first, so of two children with the same id the upper
  // one is found.
  for (HWND child : window->children)
    if (LookUp(child)->id == id) return child;
  return 0;
}

int GetDlgCtrlID(HWND handle) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  // 0 is returned for a dead or non-child window, and also for a child whose id is 0.
  return window && (window->style & WS_CHILD) ? static_cast<int>(window->id) : 0;
}
