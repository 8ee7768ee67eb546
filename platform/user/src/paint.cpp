// Update regions: invalidating, validating, and finding the window that
// needs WM_PAINT.
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/queue.h>

#include "paint_impl.h"
#include "thread_queue.h"

#include <set>
#include <vector>

namespace user {
namespace {

// Same size as window.client but moved to the origin, since update regions are kept in client
// coordinates: a client of {10, 20, 110, 70} gives {0, 0, 100, 50}.
RECT ClientBounds(const Window& window) {
  return RECT{0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top};
}

// A null region counts as empty, so a window whose update region was never created or has been
// dropped needs no separate test.
bool IsEmpty(HRGN region) {
  RECT box;
  return !region || GetRgnBox(region, &box) == NULLREGION;
}

// Declared ahead because AddUpdate and AddUpdateToChildren call each other down the window tree.
void AddUpdate(Window& window, HRGN area, bool erase, std::set<std::shared_ptr<ThreadQueue>>& wake) REQUIRES(tree_lock);

// Adds `area` (the window's client coordinates) to the update regions of the
// window's children under it.
void AddUpdateToChildren(const Window& window, HRGN area, bool erase, std::set<std::shared_ptr<ThreadQueue>>& wake)
    REQUIRES(tree_lock) {
  for (HWND handle : window.children) {
    auto child = LookUp(handle);
    // The one region is shifted in place into the child's coordinates and shifted back after the
    // call, so each sibling starts from the parent's coordinates. With the child's client at (10,
    // 20), the parent's point (15, 25) becomes (5, 5).
    OffsetRgn(area, -child->client.left, -child->client.top);
    AddUpdate(*child, area, erase, wake);
    OffsetRgn(area, child->client.left, child->client.top);
  }
}

// Adds `area` (the window's client coordinates) to the window's update
// region and, without WS_CLIPCHILDREN, to its children's; collects the
// queues to wake.
void AddUpdate(Window& window, HRGN area, bool erase, std::set<std::shared_ptr<ThreadQueue>>& wake)
    REQUIRES(tree_lock) {
  // A hidden window also ends the descent, so nothing below it is marked through this path.
  if (!(window.style & WS_VISIBLE)) return;
  const RECT bounds = ClientBounds(window);
  HRGN part = CreateRectRgn(bounds.left, bounds.top, bounds.right, bounds.bottom);
  CombineRgn(part, part, area, RGN_AND);
  // Nothing of the area falls inside this window, and so neither the window nor its children are
  // touched.
  if (IsEmpty(part)) {
    DeleteObject(part);
    return;
  }
  // The region is made on first need; null stands for nothing pending.
  if (!window.update) window.update = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(window.update, window.update, part, RGN_OR);
  // A request to erase sticks: a later call without it doesn't cancel an earlier one.
  window.erase = window.erase || erase;
  // The set wakes a queue once however many of its windows were marked, and its shared pointers
  // keep the queues alive until the caller has let go of the tree lock.
  wake.insert(window.queue);
  // Passes on the clipped part, not `area`, so a child is marked only where it lies inside its
  // parent's client area.
  if (!(window.style & WS_CLIPCHILDREN)) AddUpdateToChildren(window, part, erase, wake);
  DeleteObject(part);
}

// Invalidates `area` of the window (client coordinates; null for all of it).
BOOL Invalidate(HWND handle, HRGN area, bool erase) {
  std::set<std::shared_ptr<ThreadQueue>> wake;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window) return FALSE;
    const RECT bounds = ClientBounds(*window);
    HRGN all = area ? 0 : CreateRectRgn(bounds.left, bounds.top, bounds.right, bounds.bottom);
    AddUpdate(*window, area ? area : all, erase, wake);
    if (all) DeleteObject(all);
  }
  // Woken after the tree lock is released, so an owner that starts painting at once doesn't run
  // into it.
  for (auto& queue : wake) queue->Wake();
  return TRUE;
}

// Visits every child itself, because AddUpdate stops at windows with WS_CLIPCHILDREN. Where
// AddUpdate has already gone down, the second visit only joins the same area again.
void InvalidateDescendants(HWND handle, std::set<std::shared_ptr<ThreadQueue>>& wake) REQUIRES(tree_lock) {
  auto window = LookUp(handle);
  const RECT bounds = ClientBounds(*window);
  HRGN all = CreateRectRgn(bounds.left, bounds.top, bounds.right, bounds.bottom);
  AddUpdate(*window, all, true, wake);
  DeleteObject(all);
  for (HWND child : window->children) InvalidateDescendants(child, wake);
}

bool NeedsPaint(const Window& window) REQUIRES(tree_lock) { return !IsEmpty(window.update) && IsShownOnScreen(window); }

// The windows of `thread` under `handle` that need painting, parents first.
void FindToPaint(HWND handle, DWORD thread, std::vector<HWND>& found) REQUIRES(tree_lock) {
  auto window = LookUp(handle);
  if (!window || !(window->style & WS_VISIBLE)) return;
  // Windows of other threads are passed over but still descended into, since a child may belong to
  // a different thread than its parent.
  if (window->thread == thread && NeedsPaint(*window)) found.push_back(handle);
  for (HWND child : window->children) FindToPaint(child, thread, found);
}

}  // namespace

void InvalidateTree(HWND handle) {
  std::set<std::shared_ptr<ThreadQueue>> wake;
  {
    base::MutexLock guard(tree_lock);
    if (!LookUp(handle)) return;
    InvalidateDescendants(handle, wake);
  }
  for (auto& queue : wake) queue->Wake();
}

// `area` is shifted while the children are visited and shifted back, so the caller gets its region
// back unchanged and still owns it.
void RepaintChildrenUnder(HWND handle, HRGN area, bool erase) {
  std::set<std::shared_ptr<ThreadQueue>> wake;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window || (window->style & WS_CLIPCHILDREN)) return;
    AddUpdateToChildren(*window, area, erase, wake);
  }
  for (auto& queue : wake) queue->Wake();
}

void InvalidateInParent(HWND handle, const RECT& old_rect, bool was_shown) {
  HWND parent;
  HRGN area;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window || !window->parent) return;
    parent = window->parent;
    // Starts empty and gathers the new and old rectangles by union. Moving from {0, 0, 10, 10} to
    // {20, 0, 30, 10} marks two squares and not the gap between them; a window hidden before and
    // after marks nothing.
    area = CreateRectRgn(0, 0, 0, 0);
    if (window->style & WS_VISIBLE) {
      HRGN now = CreateRectRgn(window->rect.left, window->rect.top, window->rect.right, window->rect.bottom);
      CombineRgn(area, area, now, RGN_OR);
      DeleteObject(now);
    }
  }
  if (was_shown) {
    HRGN before = CreateRectRgn(old_rect.left, old_rect.top, old_rect.right, old_rect.bottom);
    CombineRgn(area, area, before, RGN_OR);
    DeleteObject(before);
  }
  // Called outside the block above because Invalidate takes the tree lock itself.
  Invalidate(parent, area, true);
  DeleteObject(area);
}

HWND WindowToPaint(DWORD thread, const std::function<bool(HWND)>& accept) {
  std::vector<HWND> candidates;
  {
    base::MutexLock guard(tree_lock);
    for (HWND top : TopLevelWindows()) FindToPaint(top, thread, candidates);
  }
  // Asked without the tree lock: a message filter looks at the tree itself.
  for (HWND candidate : candidates)
    if (accept(candidate)) return candidate;
  return 0;
}

void DropPaintState(Window& window) {
  if (window.update) DeleteObject(window.update);
  // Cleared so that later tests read "nothing pending" and AddUpdate makes a new region.
  window.update = 0;
}

}  // namespace user

using user::LookUp;
using user::tree_lock;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  // A null window means every top-level window with its descendants, erased whatever `rect` and
  // `erase` say. The list is copied first because InvalidateTree takes the lock for each one.
  if (!window) {
    std::vector<HWND> tops;
    {
      base::MutexLock guard(tree_lock);
      tops = user::TopLevelWindows();
    }
    for (HWND top : tops) user::InvalidateTree(top);
    return TRUE;
  }
  if (!rect) return user::Invalidate(window, 0, erase);
  HRGN area = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
  const BOOL done = user::Invalidate(window, area, erase);
  DeleteObject(area);
  return done;
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase) { return user::Invalidate(window, region, erase); }

// Subtracts `rect`, or drops everything when it is null. Validating {0, 0, 10, 5} out of {0, 0,
// 10, 10} leaves the lower half and keeps the erase flag; the flag is cleared only once nothing is
// left.
BOOL ValidateRect(HWND handle, const RECT* rect) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window) return FALSE;
  if (!window->update) return TRUE;
  if (rect) {
    HRGN part = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
    CombineRgn(window->update, window->update, part, RGN_DIFF);
    DeleteObject(part);
  }
  if (!rect || user::IsEmpty(window->update)) {
    user::DropPaintState(*window);
    window->erase = false;
  }
  return TRUE;
}

// Gives the bounding box of the pending region, or zeros when there is none, and leaves the region
// as it is.
BOOL GetUpdateRect(HWND handle, RECT* rect, BOOL) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  RECT box{0, 0, 0, 0};
  const bool any = window && !user::IsEmpty(window->update);
  if (any) GetRgnBox(window->update, &box);
  if (rect) *rect = box;
  return any ? TRUE : FALSE;
}

namespace {

// `handle` and every window below it, parents before their children.
void CollectSubtree(HWND handle, std::vector<HWND>* out) REQUIRES(tree_lock) {
  out->push_back(handle);
  for (HWND child : LookUp(handle)->children) CollectSubtree(child, out);
}

}  // namespace

// Works from a snapshot of handles and takes the lock anew for each one, because painting one
// window may destroy, validate or invalidate others in the list. The message is sent with the lock
// released, as the window procedure may call back into functions that take it.
BOOL UpdateWindow(HWND handle) {
  std::vector<HWND> subtree;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window) return FALSE;
    CollectSubtree(handle, &subtree);
  }
  for (HWND h : subtree) {
    bool needs;
    {
      base::MutexLock guard(tree_lock);
      auto window = LookUp(h);
      needs = window && user::NeedsPaint(*window);
    }
    if (needs) SendMessageW(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}
