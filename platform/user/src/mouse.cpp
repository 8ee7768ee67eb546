// Mouse input: finding the window under the pointer, hit testing, capture,
// mouse activation, double clicks and the wheel.
#include <gdi/objects.h>
#include <gdi/region.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/window.h>

#include "input_source.h"
#include "input_state.h"
#include "keys.h"
#include "thread_queue.h"
#include "window_impl.h"

#include <cstdlib>

namespace user {

HWND Activate(HWND window, WORD how);

namespace {

// How far apart in time and space two presses may be to make a double click.
constexpr uint64_t kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 2;
// A non-client mouse message is its client message less this.
constexpr UINT kNonClientOffset = WM_MOUSEMOVE - WM_NCMOUSEMOVE;

bool ShapeHolds(const Window& window, POINT screen) REQUIRES(tree_lock) {
  if (!window.shape) return true;
  const RECT rect = WindowRectOnScreen(window);
  return PtInRegion(window.shape, screen.x - rect.left, screen.y - rect.top);
}

bool Holds(const Window& window, POINT screen) REQUIRES(tree_lock) {
  const RECT rect = WindowRectOnScreen(window);
  return (window.style & WS_VISIBLE) && PtInRect(&rect, screen) && ShapeHolds(window, screen);
}

struct Hit {
  HWND top = 0;
  HWND window = 0;
};

// The deepest visible, enabled descendant of `handle` under the point (the
// window itself when no child of it holds the point).
HWND DeepestAt(HWND handle, POINT screen) REQUIRES(tree_lock) {
  auto window = LookUp(handle);
  for (bool deeper = true; deeper;) {
    deeper = false;
    const POINT origin = ClientOriginOnScreen(*window);
    const RECT client{origin.x, origin.y, origin.x + window->client.right - window->client.left,
                      origin.y + window->client.bottom - window->client.top};
    if (!PtInRect(&client, screen)) break;
    for (HWND child_handle : window->children) {
      auto child = LookUp(child_handle);
      if ((child->style & WS_DISABLED) || !Holds(*child, screen)) continue;
      handle = child_handle;
      window = child;
      deeper = true;
      break;
    }
  }
  return handle;
}

// The top-level window under the point and its deepest visible, enabled
// descendant there.
Hit HitAt(POINT screen) REQUIRES(tree_lock) {
  for (HWND handle : TopLevelWindows()) {
    auto window = LookUp(handle);
    if ((window->style & WS_MINIMIZE) || !Holds(*window, screen)) continue;
    return Hit{handle, DeepestAt(handle, screen)};
  }
  return {};
}

// Where the point goes when `handle` lets it through (HTTRANSPARENT, as a
// group box does over the controls it groups): to the next sibling below it
// that holds the point and its deepest descendant there, else to its parent.
HWND HitBelow(HWND handle, POINT screen) REQUIRES(tree_lock) {
  auto window = LookUp(handle);
  if (!window || !window->parent) return 0;
  auto parent = LookUp(window->parent);
  if (!parent) return 0;
  bool below = false;
  for (HWND sibling_handle : parent->children) {
    if (sibling_handle == handle) {
      below = true;
      continue;
    }
    auto sibling = LookUp(sibling_handle);
    if (below && !(sibling->style & WS_DISABLED) && Holds(*sibling, screen)) return DeepestAt(sibling_handle, screen);
  }
  return window->parent;
}

WPARAM KeyFlags() {
  base::MutexLock guard(input_lock);
  const auto& down = Input().down;
  return (down[VK_LBUTTON] ? MK_LBUTTON : 0) | (down[VK_RBUTTON] ? MK_RBUTTON : 0) |
         (down[VK_MBUTTON] ? MK_MBUTTON : 0) | (down[VK_SHIFT] ? MK_SHIFT : 0) | (down[VK_CONTROL] ? MK_CONTROL : 0);
}

LPARAM PackPoint(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

bool IsPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// Turns a press into a double click when it follows the last one closely
// enough on the same window; `allowed` says whether the window takes them.
UINT WithDoubleClick(HWND window, UINT message, POINT screen, uint64_t time, bool allowed) {
  base::MutexLock guard(input_lock);
  LastPress& last = Input().last_press;
  const bool twice = last.window == window && last.message == message && time - last.time <= kDoubleClickTime &&
                     std::abs(last.point.x - screen.x) <= kDoubleClickDistance &&
                     std::abs(last.point.y - screen.y) <= kDoubleClickDistance;
  if (twice && allowed) {
    last = LastPress{};
    return message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
  }
  last = LastPress{window, message, time, screen};
  return message;
}

void PostInputTo(HWND window, InputMessage input) {
  auto found = LookUpLocked(window);
  if (found) found->queue->PostInput(std::move(input));
}

// Queues a client mouse message at a screen point for the thread of the
// window with the capture, or of the window under the point; it finds its
// window when taken (AddressMouse).
void Route(UINT message, POINT screen) {
  HWND target = GetCapture();
  if (!target) {
    base::MutexLock guard(tree_lock);
    target = HitAt(screen).window;
  }
  if (!target) return;
  MSG m{};
  m.hwnd = target;
  m.message = message;
  m.wParam = KeyFlags();
  m.time = static_cast<DWORD>(Now());
  m.pt = screen;
  PostInputTo(target, InputMessage{m, {}, 0, true});
}

}  // namespace

std::optional<MSG> AddressMouse(const MSG& queued) {
  const UINT message = queued.message;
  const POINT screen = queued.pt;
  HWND target = GetCapture();
  LRESULT hit = HTCLIENT;
  if (!target) {
    Hit under;
    bool disabled;
    {
      base::MutexLock guard(tree_lock);
      under = HitAt(screen);
      auto top = LookUp(under.top);
      disabled = top && (top->style & WS_DISABLED);
    }
    if (!under.window || disabled) return std::nullopt;
    target = under.window;
    while ((hit = SendMessageW(target, WM_NCHITTEST, 0, PackPoint(screen))) == HTTRANSPARENT) {
      {
        base::MutexLock guard(tree_lock);
        target = HitBelow(target, screen);
      }
      if (!target) return std::nullopt;
    }
    SendMessageW(target, WM_SETCURSOR, target, MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
    if (IsPress(message)) {
      const HWND top = GetAncestor(target, GA_ROOT);
      if (top != GetActiveWindow()) {
        const LRESULT answer =
            SendMessageW(target, WM_MOUSEACTIVATE, top, MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
        if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) Activate(top, WA_CLICKACTIVE);
        if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return std::nullopt;
      }
    }
  }
  MSG m = queued;
  m.hwnd = target;
  if (hit == HTCLIENT) {
    POINT client = screen;
    ScreenToClient(target, &client);
    const bool takes_double = GetClassLongPtrW(target, GCL_STYLE) & CS_DBLCLKS;
    m.message = IsPress(message) ? WithDoubleClick(target, message, screen, queued.time, takes_double) : message;
    m.lParam = PackPoint(client);
  } else {
    m.message =
        (IsPress(message) ? WithDoubleClick(target, message, screen, queued.time, true) : message) - kNonClientOffset;
    m.wParam = static_cast<WPARAM>(hit);
    m.lParam = PackPoint(screen);
  }
  return m;
}

namespace {

UINT ButtonKey(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft: return VK_LBUTTON;
    case MouseButton::kRight: return VK_RBUTTON;
    case MouseButton::kMiddle: return VK_MBUTTON;
  }
  return VK_LBUTTON;
}

UINT ButtonMessage(MouseButton button, bool down) {
  switch (button) {
    case MouseButton::kLeft: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case MouseButton::kRight: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::kMiddle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
  return WM_NULL;
}

void MovePointer(POINT screen, Modifiers modifiers) {
  base::MutexLock guard(input_lock);
  Input().cursor = screen;
  SetModifierKeys(Input(), modifiers);
}

}  // namespace

void InjectMouseMove(POINT screen, Modifiers modifiers) {
  MovePointer(screen, modifiers);
  Route(WM_MOUSEMOVE, screen);
}

void InjectMouseButton(MouseButton button, bool down, POINT screen, Modifiers modifiers) {
  MovePointer(screen, modifiers);
  {
    base::MutexLock guard(input_lock);
    Input().down[ButtonKey(button)] = down;
  }
  Route(ButtonMessage(button, down), screen);
}

void InjectMouseWheel(int delta, POINT screen, Modifiers modifiers) {
  MovePointer(screen, modifiers);
  HWND target = GetFocus();
  if (!target) {
    base::MutexLock guard(tree_lock);
    target = HitAt(screen).window;
  }
  if (!target || !IsWindowEnabled(GetAncestor(target, GA_ROOT))) return;
  MSG m{};
  m.hwnd = target;
  m.message = WM_MOUSEWHEEL;
  m.wParam = (KeyFlags() & 0xFFFF) | static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16;
  m.lParam = PackPoint(screen);
  m.time = static_cast<DWORD>(Now());
  m.pt = screen;
  PostInputTo(target, InputMessage{m, {}, 0});
}

}  // namespace user

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  base::MutexLock guard(user::input_lock);
  *point = user::Input().cursor;
  return TRUE;
}

HWND WindowFromPoint(POINT point) {
  base::MutexLock guard(user::tree_lock);
  const user::Hit hit = user::HitAt(point);
  auto top = user::LookUp(hit.top);
  return top && !(top->style & WS_DISABLED) ? hit.window : 0;
}
