// Showing a popup menu in its own window and tracking it with a modal loop.
#include <gdi/dc.h>
#include <gdi/draw.h>
#include <gdi/objects.h>
#include <gdi/text.h>
#include <user/controls.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/menu.h>
#include <user/paint.h>
#include <user/queue.h>
#include <user/window.h>
#include <user/window_state.h>

#include "builtin_classes.h"
#include "control_support.h"
#include "menu_impl.h"

#include <algorithm>

namespace user {
namespace {

constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 7;
constexpr int kBorder = 2;
constexpr int kCheckColumn = 22;  // room for the check mark, left of the text
constexpr int kRightPadding = 24;
constexpr int kMinWidth = 80;
constexpr COLORREF kMenuColor = RGB(255, 255, 255);

// The menu being tracked; its window keeps a pointer to it.
struct Tracking {
  HMENU menu = 0;
  HWND owner = 0;
  HWND window = 0;
  UINT flags = 0;
  std::vector<RECT> rects;  // each item's, in the window's client coordinates
  int hot = -1;             // the highlighted item
  bool done = false;
  UINT chosen = 0;
};

// One menu is tracked at a time per thread; a second track fails.
thread_local Tracking* current = nullptr;

HFONT MenuFont() {
  static const HFONT font = [] {
    LOGFONTW description{};
    description.lfHeight = -12;
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    std::u16string_view face = u"ＭＳ Ｐゴシック";
    std::copy(face.begin(), face.end(), description.lfFaceName);
    return CreateFontIndirectW(&description);
  }();
  return font;
}

bool Selectable(const MenuItem& item) {
  return !(item.type & MFT_SEPARATOR) && !(item.state & (MF_GRAYED | MF_DISABLED)) && !item.submenu;
}

// Lays out the items one under another; the window's size.
SIZE LayOut(const Menu& menu, Tracking& tracking) {
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ old = SelectObject(dc, MenuFont());
  int width = kMinWidth;
  int y = kBorder;
  for (const MenuItem& item : menu.items) {
    const int height = item.type & MFT_SEPARATOR ? kSeparatorHeight : kItemHeight;
    tracking.rects.push_back(RECT{kBorder, y, 0, y + height});
    y += height;
    if (item.type & MFT_SEPARATOR) continue;
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    width = std::max<int>(width, kCheckColumn + text.right + kRightPadding);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  for (RECT& rect : tracking.rects) rect.right = kBorder + width;
  return SIZE{width + 2 * kBorder, y + kBorder};
}

// Where the menu goes for the alignment flags, kept inside the work area.
POINT Place(UINT flags, int x, int y, SIZE size) {
  if (flags & TPM_RIGHTALIGN) x -= size.cx;
  if (flags & TPM_CENTERALIGN) x -= size.cx / 2;
  if (flags & TPM_BOTTOMALIGN) y -= size.cy;
  if (flags & TPM_VCENTERALIGN) y -= size.cy / 2;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  x = std::max<int>(work.left, std::min<int>(x, work.right - size.cx));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - size.cy));
  return POINT{x, y};
}

void PaintItem(HDC dc, const MenuItem& item, RECT rect, bool hot) {
  if (item.type & MFT_SEPARATOR) {
    const HBRUSH line = CreateSolidBrush(kFrameColor);
    RECT stroke{rect.left + 4, (rect.top + rect.bottom) / 2, rect.right - 4, (rect.top + rect.bottom) / 2 + 1};
    FillRect(dc, &stroke, line);
    DeleteObject(line);
    return;
  }
  const bool enabled = !(item.state & (MF_GRAYED | MF_DISABLED));
  if (hot) {
    const HBRUSH highlight = CreateSolidBrush(kSelectedColor);
    FillRect(dc, &rect, highlight);
    DeleteObject(highlight);
  }
  const COLORREF text_color = !enabled ? kDisabledTextColor : hot ? RGB(255, 255, 255) : kTextColor;
  if (item.state & MF_CHECKED) {
    const HBRUSH mark = CreateSolidBrush(text_color);
    const int cx = rect.left + kCheckColumn / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    const int half = item.type & MFT_RADIOCHECK ? 3 : 4;
    if (item.type & MFT_RADIOCHECK) {
      SelectObject(dc, mark);
      SelectObject(dc, GetStockObject(NULL_PEN));
      Ellipse(dc, cx - half, cy - half, cx + half + 1, cy + half + 1);
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
    } else {
      RECT box{cx - half, cy - half, cx + half, cy + half};
      FillRect(dc, &box, mark);
    }
    DeleteObject(mark);
  }
  SetTextColor(dc, text_color);
  RECT text = rect;
  text.left += kCheckColumn;
  DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, DT_SINGLELINE | DT_VCENTER);
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillFramed(dc, client, kMenuColor, kFrameColor);
  auto menu = MenuOf(current ? current->menu : 0);
  if (menu && current->window == window) {
    const HGDIOBJ old_font = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < menu->items.size() && i < current->rects.size(); ++i)
      PaintItem(dc, menu->items[i], current->rects[i], static_cast<int>(i) == current->hot);
    SelectObject(dc, old_font);
  }
  EndPaint(window, &paint);
  return 0;
}

void SetHot(Tracking& tracking, int hot) {
  if (tracking.hot == hot) return;
  tracking.hot = hot;
  RepaintNow(tracking.window);
  if (!(tracking.flags & TPM_NONOTIFY) && hot >= 0) {
    auto menu = MenuOf(tracking.menu);
    const UINT id = menu && static_cast<size_t>(hot) < menu->items.size() ? menu->items[hot].id : 0;
    SendMessageW(tracking.owner, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(id), 0), tracking.menu);
  }
}

int ItemAt(const Tracking& tracking, POINT client) {
  for (size_t i = 0; i < tracking.rects.size(); ++i)
    if (PtInRect(&tracking.rects[i], client)) return static_cast<int>(i);
  return -1;
}

void Choose(Tracking& tracking, int index) {
  auto menu = MenuOf(tracking.menu);
  if (!menu || index < 0 || static_cast<size_t>(index) >= menu->items.size()) return;
  if (!Selectable(menu->items[index])) return;
  tracking.chosen = menu->items[index].id;
  tracking.done = true;
}

// Up and Down go to the next selectable item, round the end.
void Step(Tracking& tracking, int direction) {
  auto menu = MenuOf(tracking.menu);
  if (!menu || menu->items.empty()) return;
  const int count = static_cast<int>(menu->items.size());
  int index = tracking.hot;
  for (int tries = 0; tries < count; ++tries) {
    index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
    if (Selectable(menu->items[index])) return SetHot(tracking, index);
  }
}

void OnMouse(Tracking& tracking, UINT message, LPARAM lparam) {
  const POINT client{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  RECT bounds;
  GetClientRect(tracking.window, &bounds);
  const bool inside = PtInRect(&bounds, client);
  const int item = inside ? ItemAt(tracking, client) : -1;
  switch (message) {
    case WM_MOUSEMOVE: SetHot(tracking, item); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!inside) tracking.done = true;
      break;
    case WM_LBUTTONUP: Choose(tracking, item); break;
    case WM_RBUTTONUP:
      if (tracking.flags & TPM_RIGHTBUTTON) Choose(tracking, item);
      break;
  }
}

void OnKey(Tracking& tracking, WPARAM key) {
  switch (key) {
    case VK_UP: Step(tracking, -1); break;
    case VK_DOWN: Step(tracking, 1); break;
    case VK_RETURN: Choose(tracking, tracking.hot); break;
    case VK_ESCAPE: tracking.done = true; break;
  }
}

// One message of the menu's loop: the menu's own input, or the thread's
// other messages dispatched as usual.
void Handle(Tracking& tracking, MSG& message) {
  if (message.hwnd == tracking.window && message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST)
    return OnMouse(tracking, message.message, message.lParam);
  if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) return OnKey(tracking, message.wParam);
  if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) return;  // the menu owns the keyboard
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

UINT Track(Tracking& tracking, int x, int y) {
  auto menu = MenuOf(tracking.menu);
  const SIZE size = LayOut(*menu, tracking);
  const POINT at = Place(tracking.flags, x, y, size);
  tracking.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"#32768", u"", WS_POPUP, at.x,
                                    at.y, size.cx, size.cy, tracking.owner, 0, 0, nullptr);
  if (!tracking.window) return 0;
  ShowWindow(tracking.window, SW_SHOWNOACTIVATE);
  UpdateWindow(tracking.window);
  SetCapture(tracking.window);
  while (!tracking.done) {
    if (GetCapture() != tracking.window) break;
    MSG message;
    if (!NextModalMessage(&message)) break;
    Handle(tracking, message);
  }
  if (GetCapture() == tracking.window) ReleaseCapture();
  DestroyWindow(tracking.window);
  return tracking.done ? tracking.chosen : 0;
}

}  // namespace

LRESULT MenuWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: return OnPaint(window);
    case WM_ERASEBKGND: return TRUE;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CANCELMODE:
      if (current && current->window == window) current->done = true;
      return DefWindowProcW(window, message, wparam, lparam);
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace user

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
  if (!user::MenuOf(menu) || !IsWindow(owner) || user::current) return FALSE;
  const bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(owner, WM_INITMENUPOPUP, menu, MAKELPARAM(0, FALSE));
  }
  user::Tracking tracking;
  tracking.menu = menu;
  tracking.owner = owner;
  tracking.flags = flags;
  user::current = &tracking;
  const UINT chosen = user::MenuOf(menu) ? user::Track(tracking, x, y) : 0;
  user::current = nullptr;
  if (notify) {
    SendMessageW(owner, WM_UNINITMENUPOPUP, menu, 0);
    SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
  return chosen ? TRUE : FALSE;
}

BOOL GetMenuItemRect(HWND, HMENU menu, UINT position, RECT* rect) {
  if (!user::current || user::current->menu != menu || position >= user::current->rects.size() || !rect) return FALSE;
  *rect = user::current->rects[position];
  MapWindowPoints(user::current->window, 0, reinterpret_cast<POINT*>(rect), 2);
  return TRUE;
}
