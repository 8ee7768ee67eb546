// CreateWindowEx and DestroyWindow.
#include <kernel/error.h>
#include <kernel/thread.h>
#include <user/message_ids.h>
#include <user/queue.h>

#include <gdi/objects.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/window_state.h>

#include "input_state.h"
#include "notify.h"
#include "paint_impl.h"
#include "thread_queue.h"
#include "window_impl.h"

#include <algorithm>

namespace user {
namespace {

// The size a top-level window gets when CreateWindowEx asks for a default.
constexpr int kDefaultWidth = 640;
// Used only along with the default width; a default asked for in the height alone is not looked
// for.
constexpr int kDefaultHeight = 480;

// Takes a window whose WM_NCDESTROY has run out of the tree and the table.
void Dismantle(HWND handle) {
  // Held past the lock, so the window's queue can still be reached once RemoveWindow has taken the
  // handle out of the table.
  std::shared_ptr<Window> window;
  bool top_level;
  {
    base::MutexLock guard(tree_lock);
    window = LookUp(handle);
    // A handle that is already gone is ignored, so a second call for the same window does nothing.
    if (!window) return;
    top_level = !window->parent;
    if (auto parent = LookUp(window->parent)) std::erase(parent->children, handle);
    // Balances the increment in CreateWindowExW, so the class's count follows the windows that
    // exist.
    --window->window_class->windows;
    DropPaintState(*window);
    // Shape and surface belong to the window and go with it; a zero handle means it has none.
    for (HGDIOBJ owned : {static_cast<HGDIOBJ>(window->shape), static_cast<HGDIOBJ>(window->surface)})
      if (owned) DeleteObject(owned);
    RemoveWindow(handle);
  }
  // The rest runs with tree_lock released and the handle already out of the table. Timers, posted
  // messages and input state that name the window must not outlive it.
  window->queue->KillTimersOf(handle);
  window->queue->DropPostedFor(handle);
  ForgetInputWindow(handle);
  if (top_level) NotifyDestroyed(handle);
}

// The window and its descendants, parents before their children.
void CollectSubtree(HWND handle, std::vector<HWND>& out) REQUIRES(tree_lock) {
  // The walk for A with children B and C, and D under B, gives A, B, D, C. Callers that need
  // children before parents go through the list backwards.
  auto window = LookUp(handle);
  if (!window) return;
  out.push_back(handle);
  for (HWND child : window->children) CollectSubtree(child, out);
}

}  // namespace

// Takes down a thread's windows without sending WM_DESTROY or WM_NCDESTROY. The handles are
// gathered under tree_lock and dismantled after its release, because Dismantle takes the lock
// itself. Descendants that belong to other threads are collected too.
void DismantleWindowsOfThread(DWORD thread) {
  std::vector<HWND> doomed;
  {
    base::MutexLock guard(tree_lock);
    for (HWND handle : WindowsOfThread(thread)) {
      auto window = LookUp(handle);
      auto parent = LookUp(window->parent);
      // A window under a parent of the same thread goes with that parent.
      if (!parent || parent->thread != thread) CollectSubtree(handle, doomed);
    }
  }
  // A window can be listed twice, when a window of another thread stands between it and an
  // ancestor of this thread. The second Dismantle finds nothing and returns.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) Dismantle(*it);
}

}  // namespace user

using user::LookUp;
using user::tree_lock;

// Checks the arguments and registers the window under tree_lock, then sends WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE in that order with the lock released. A failure
// before AddWindow leaves nothing to undo; a refusal by the procedure after it goes through
// Dismantle or DestroyWindow.
HWND CreateWindowExW(DWORD ex_style, const char16_t* class_name, const char16_t* window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  auto window = std::make_shared<user::Window>();
  window->queue = user::CurrentQueue();
  window->thread = GetCurrentThreadId();
  HWND handle = 0;
  {
    base::MutexLock guard(tree_lock);
    auto window_class = user::FindClass(class_name);
    if (!window_class) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    if ((style & WS_CHILD) && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return 0;
    }
    auto parent_window = LookUp(parent);
    if (parent && !parent_window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    const bool child = style & WS_CHILD;
    // A default x puts the window at 0, 0, whatever y was passed.
    if (x == CW_USEDEFAULT) x = y = 0;
    // Only the width is tested, and a default width replaces the height as well: 640 by 480 for a
    // top-level window, 0 by 0 for a child.
    if (width == CW_USEDEFAULT) {
      width = child ? 0 : user::kDefaultWidth;
      height = child ? 0 : user::kDefaultHeight;
    }
    window->window_class = window_class;
    window->procedure = window_class->info.lpfnWndProc;
    window->style = style & ~WS_VISIBLE;  // shown once created
    window->ex_style = ex_style;
    window->instance = instance;
    // A negative size counts as 0: x = 10 with width = -5 gives left 10 and right 10.
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // The client area is the whole window until WM_NCCALCSIZE has been answered below.
    window->client = window->rect;
    window->extra.resize(static_cast<size_t>(window_class->info.cbWndExtra));
    if (child) {
      window->parent = parent;
      window->id = menu;
    } else if (parent_window) {
      // The owner of a top-level window is always a top-level window.
      while (parent_window->parent) parent_window = LookUp(parent_window->parent);
      // Without WS_CHILD the parent argument names an owner, and a child passed there is replaced
      // by its top-level ancestor.
      window->owner = parent_window->handle;
    }
    handle = user::AddWindow(window);
    if (!handle) {
      SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      return 0;
    }
    if (child)
      parent_window->children.push_back(handle);  // a new child goes to the bottom
    else
      user::TopLevelWindows().insert(user::TopLevelWindows().begin(), handle);
    // Counted only after AddWindow has succeeded; Dismantle takes it off again.
    ++window_class->windows;
  }

  // The procedure sees position and size with the defaults filled in, but a style that still has
  // WS_VISIBLE and sizes not raised to 0.
  CREATESTRUCTW create{param,       instance,   menu,    parent, height, width, y, x, static_cast<LONG>(style),
                       window_name, class_name, ex_style};
  // A zero answer refuses the window, which then gets WM_NCDESTROY but no WM_DESTROY.
  if (!user::CallWindow(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    user::CallWindow(handle, WM_NCDESTROY, 0, 0);
    user::Dismantle(handle);
    return 0;
  }
  // The procedure changes a local copy, so tree_lock is free while it runs. If it leaves the
  // rectangle alone, the client area stays as large as the window.
  RECT client;
  {
    base::MutexLock guard(tree_lock);
    client = window->rect;
  }
  user::CallWindow(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  {
    base::MutexLock guard(tree_lock);
    window->client = client;
  }
  // Only -1 refuses here. The window has passed WM_NCCREATE by now, so it gets the full teardown,
  // WM_DESTROY included.
  if (user::CallWindow(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return 0;
  }
  // The procedure may have destroyed its own window during WM_CREATE; the last line checks again
  // for the same reason.
  if (!IsWindow(handle)) return 0;
  // A client rectangle from 10, 20 to 210, 120 gives WM_SIZE with 200 and 100, then WM_MOVE with
  // 10 and 20.
  user::CallWindow(
      handle, WM_SIZE, 0,
      MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
  user::CallWindow(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOWNA);
  return IsWindow(handle) ? handle : 0;
}

// Works only on the window's own thread. Owned top-level windows go first, then the window is
// hidden, WM_DESTROY runs parents first, and WM_NCDESTROY runs children first with Dismantle after
// each.
BOOL DestroyWindow(HWND handle) {
  // Collected under the lock and destroyed after its release, since each nested call takes
  // tree_lock itself and changes the list being walked.
  std::vector<HWND> owned;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (window->thread != GetCurrentThreadId()) {
      SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
      return FALSE;
    }
    // The flag is set before any message goes out, so a procedure that calls DestroyWindow again
    // from WM_DESTROY gets TRUE at once and starts no second teardown.
    if (window->destroying) return TRUE;
    window->destroying = true;
    for (HWND top : user::TopLevelWindows())
      if (LookUp(top)->owner == handle) owned.push_back(top);
  }
  for (HWND window : owned) DestroyWindow(window);

  std::vector<HWND> subtree;
  bool shown;
  {
    base::MutexLock guard(tree_lock);
    user::CollectSubtree(handle, subtree);
    // Descendants are marked too, so a handler that destroys one of them meanwhile leaves its
    // removal to the loop below.
    for (HWND window : subtree) LookUp(window)->destroying = true;
    shown = LookUp(handle)->style & WS_VISIBLE;
  }
  // Hidden first, so what it covered is painted again.
  if (shown)
    SetWindowPos(handle, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND window : subtree) SendMessageW(window, WM_DESTROY, 0, 0);
  // Both are read now, because neither can be asked for once the window is dismantled.
  const HWND owner = GetWindow(handle, GW_OWNER);
  const bool was_active = GetActiveWindow() == handle;
  // Backwards, so a child is gone before its parent and the window itself goes last.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    SendMessageW(*it, WM_NCDESTROY, 0, 0);
    user::Dismantle(*it);
  }
  // The owner of an active window takes the activation over.
  if (was_active && IsWindow(owner)) SetActiveWindow(owner);
  return TRUE;
}
