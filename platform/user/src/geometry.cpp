// Window rectangles, coordinate mapping and SetWindowPos.
#include <gdi/objects.h>
#include <kernel/error.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/paint.h>

#include "notify.h"
#include "paint_impl.h"
#include "window_impl.h"

#include <algorithm>

namespace user {

// Stores and converts window rectangles and carries out moves, resizes, restacking, showing and
// hiding. A window's rect and client are relative to its parent's client area, or to the screen at
// top level, so screen positions come from walking up the parents. The tree is read and changed
// under tree_lock. SetWindowPos releases it around each message, then checks the window again
// before storing, and redraws and notifies last.
std::shared_ptr<Window> TopLevelOf(std::shared_ptr<Window> window) {
  while (window && window->parent) window = LookUp(window->parent);
  return window;
}

// Adds up client offsets to the top: a client area at (10, 20) in a parent whose own is at (103,
// 130) starts at (113, 150).
POINT ClientOriginOnScreen(const Window& window) {
  POINT origin{window.client.left, window.client.top};
  for (auto parent = LookUp(window.parent); parent; parent = LookUp(parent->parent)) {
    origin.x += parent->client.left;
    origin.y += parent->client.top;
  }
  return origin;
}

RECT WindowRectOnScreen(const Window& window) {
  RECT rect = window.rect;
  // Only the parent's origin is added, as the rect is already relative to it; a top-level rect is
  // in screen coordinates as it stands.
  if (auto parent = LookUp(window.parent)) {
    const POINT origin = ClientOriginOnScreen(*parent);
    OffsetRect(&rect, origin.x, origin.y);
  }
  return rect;
}

// A hidden ancestor hides the window even when its own WS_VISIBLE is set.
bool IsShownOnScreen(const Window& window) {
  if (!(window.style & WS_VISIBLE)) return false;
  auto parent = LookUp(window.parent);
  return !parent || IsShownOnScreen(*parent);
}

}  // namespace user

using user::LookUp;
using user::tree_lock;

BOOL GetWindowRect(HWND handle, RECT* rect) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window || !rect) return FALSE;
  *rect = user::WindowRectOnScreen(*window);
  return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window || !rect) return FALSE;
  *rect = RECT{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
  return TRUE;
}

namespace {

// The screen position of a window's client origin; (0, 0) for window 0.
bool OriginOf(HWND handle, POINT* origin) REQUIRES(tree_lock) {
  *origin = POINT{0, 0};
  // Window 0 stands for the screen, which lets MapWindowPoints convert to and from screen
  // coordinates.
  if (!handle) return true;
  auto window = LookUp(handle);
  if (!window) return false;
  *origin = user::ClientOriginOnScreen(*window);
  return true;
}

}  // namespace

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  // One lock covers both origins, so they belong to the same state of the tree.
  base::MutexLock guard(tree_lock);
  POINT a, b;
  if (!OriginOf(from, &a) || !OriginOf(to, &b)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const int dx = a.x - b.x;
  const int dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Packs the shift as dx low, dy high: 100 and 50 give 0x00320064. The 16-bit casts keep a
  // negative dx from spilling into the high word. A zero shift also returns 0, so only the last
  // error marks a failure.
  return static_cast<int>(static_cast<uint16_t>(dx) | static_cast<uint32_t>(static_cast<uint16_t>(dy)) << 16);
}

BOOL ClientToScreen(HWND window, POINT* point) {
  // Window 0 is refused here because MapWindowPoints would take it for the screen. Its result is
  // ignored, since 0 can be a success.
  return window && IsWindow(window) && point ? (MapWindowPoints(window, 0, point, 1), TRUE) : FALSE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  return window && IsWindow(window) && point ? (MapWindowPoints(0, window, point, 1), TRUE) : FALSE;
}

BOOL IsWindowVisible(HWND handle) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  return window && user::IsShownOnScreen(*window) ? TRUE : FALSE;
}

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The sibling list runs from top to bottom. Moving C after A in A, B, C first leaves A, B and then
// gives A, C, B. An `after` that is not a sibling puts the window at the bottom.
void Restack(user::Window& window, HWND after) REQUIRES(tree_lock) {
  std::vector<HWND>* siblings = &user::TopLevelWindows();
  if (auto parent = LookUp(window.parent)) siblings = &parent->children;
  // Erased before the position is looked up, because erasing invalidates iterators and the handle
  // must not appear twice.
  std::erase(*siblings, window.handle);
  auto at = siblings->begin();
  if (after == HWND_BOTTOM) {
    at = siblings->end();
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    at = std::find(siblings->begin(), siblings->end(), after);
    if (at != siblings->end()) ++at;
  }
  siblings->insert(at, window.handle);
}

}  // namespace

BOOL SetWindowPos(HWND handle, HWND after, int x, int y, int width, int height, UINT flags) {
  auto window = user::LookUpLocked(handle);
  if (!window) return FALSE;
  WINDOWPOS pos{handle, after, x, y, width, height, flags};
  RECT old_rect, old_client;
  bool was_shown;
  {
    base::MutexLock guard(tree_lock);
    old_rect = window->rect;
    old_client = window->client;
    was_shown = window->style & WS_VISIBLE;
  }
  // Fills in the current values, so the WM_WINDOWPOSCHANGING handler sees real numbers and the
  // comparisons below work without checking these flags.
  if (flags & SWP_NOMOVE) {
    pos.x = old_rect.left;
    pos.y = old_rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = Width(old_rect);
    pos.cy = Height(old_rect);
  }
  user::CallWindow(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // Built from `pos`, which the handler may have edited. A negative size becomes 0.
  const RECT rect{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  const bool sized = Width(rect) != Width(old_rect) || Height(rect) != Height(old_rect);
  const bool moved = rect.left != old_rect.left || rect.top != old_rect.top;
  RECT client = old_client;
  // A plain move shifts the client area along with the window, so the frame keeps its thickness
  // without asking the procedure.
  OffsetRect(&client, rect.left - old_rect.left, rect.top - old_rect.top);
  if (sized || (pos.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{{rect, old_rect, old_client}, &pos};
    user::CallWindow(handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    // The first rectangle goes in as the new window rect and comes back as the client rect, in the
    // same coordinates.
    client = params.rgrc[0];
  }
  bool shown = was_shown;
  bool top_level = false;
  RECT screen_rect;
  {
    base::MutexLock guard(tree_lock);
    // The procedures ran unlocked and may have destroyed the window; the shared pointer keeps the
    // object but not its handle.
    if (!LookUp(handle)) return FALSE;
    window->rect = rect;
    window->client = client;
    if (!(pos.flags & SWP_NOZORDER)) Restack(*window, pos.hwndInsertAfter);
    if (pos.flags & SWP_SHOWWINDOW) window->style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW) window->style &= ~WS_VISIBLE;
    shown = window->style & WS_VISIBLE;
    top_level = !window->parent;
    screen_rect = user::WindowRectOnScreen(*window);
  }
  // Tells the handler what really changed: a move that keeps the size gains SWP_NOSIZE.
  pos.flags |= (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  user::CallWindow(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));

  const bool changed = moved || sized || shown != was_shown || (pos.flags & SWP_FRAMECHANGED);
  if (changed && !(flags & SWP_NOREDRAW)) {
    if (top_level) {
      // Moving a top-level window alone redraws nothing, whereas a child also has to uncover the
      // part of its parent it left.
      if (shown && (sized || !was_shown || (pos.flags & SWP_FRAMECHANGED))) user::InvalidateTree(handle);
    } else {
      user::InvalidateInParent(handle, old_rect, was_shown);
      if (shown) user::InvalidateTree(handle);
    }
  }
  if (top_level) {
    // Uses the rectangle copied under the lock, since the WM_WINDOWPOSCHANGED handler has run
    // since then.
    if (moved || sized) user::NotifyMoved(handle, screen_rect);
    if (shown != was_shown) user::NotifyShown(handle, shown);
  }
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

// The right and bottom edges are outside: in a rect from 0 to 10, x = 9 hits and x = 10 does not.
BOOL PtInRect(const RECT* rect, POINT p) {
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

// `out` may be `a` or `b`, as the result is complete before it is stored. Rects that only touch,
// such as 0 to 10 and 10 to 20, count as not meeting and give a zeroed rect.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  *out = RECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
              std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(out)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
