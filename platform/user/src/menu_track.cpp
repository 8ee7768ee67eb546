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
#include <optional>
#include <utility>

namespace user {
namespace {

constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 7;
constexpr int kBorder = 2;
constexpr int kCheckColumn = 22;  // room for the check mark, left of the text
constexpr int kRightPadding = 24;
constexpr int kMinWidth = 80;
constexpr COLORREF kMenuColor = RGB(255, 255, 255);

// One open menu: the menu tracked, or a submenu opened from the highlighted
// item of the level before it.
struct Level {
  HMENU menu = 0;
  HWND window = 0;
  std::vector<RECT> rects;  // each item's, in the window's client coordinates
  int hot = -1;             // the highlighted item
};

// The menu being tracked; its windows find it through `current`.
struct Tracking {
  HWND owner = 0;
  UINT flags = 0;
  std::vector<Level> levels;  // the menu tracked first, the deepest submenu last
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

// Items the keys and the pointer can highlight.
bool Enabled(const MenuItem& item) { return !(item.type & MFT_SEPARATOR) && !(item.state & (MF_GRAYED | MF_DISABLED)); }
bool OpensSubmenu(const MenuItem& item) { return Enabled(item) && item.submenu && MenuOf(item.submenu); }

// Lays out the items one under another; the window's size.
SIZE LayOut(const Menu& menu, Level& level) {
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ old = SelectObject(dc, MenuFont());
  int width = kMinWidth;
  int y = kBorder;
  for (const MenuItem& item : menu.items) {
    const int height = item.type & MFT_SEPARATOR ? kSeparatorHeight : kItemHeight;
    level.rects.push_back(RECT{kBorder, y, 0, y + height});
    y += height;
    if (item.type & MFT_SEPARATOR) continue;
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    width = std::max<int>(width, kCheckColumn + text.right + kRightPadding);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  for (RECT& rect : level.rects) rect.right = kBorder + width;
  return SIZE{width + 2 * kBorder, y + kBorder};
}

RECT WorkArea() {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

POINT KeepInside(const RECT& work, int x, int y, SIZE size) {
  x = std::max<int>(work.left, std::min<int>(x, work.right - size.cx));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - size.cy));
  return POINT{x, y};
}

// Where the menu goes for the alignment flags, kept inside the work area.
POINT Place(UINT flags, int x, int y, SIZE size) {
  if (flags & TPM_RIGHTALIGN) x -= size.cx;
  if (flags & TPM_CENTERALIGN) x -= size.cx / 2;
  if (flags & TPM_BOTTOMALIGN) y -= size.cy;
  if (flags & TPM_VCENTERALIGN) y -= size.cy / 2;
  return KeepInside(WorkArea(), x, y, size);
}

// Where a submenu goes: beside the item (a screen rectangle) that opens it,
// on its right, or on its left when the right has no room.
POINT PlaceBeside(const RECT& item, SIZE size) {
  const RECT work = WorkArea();
  const int x = item.right + kBorder + size.cx <= work.right ? item.right + kBorder : item.left - kBorder - size.cx;
  return KeepInside(work, x, item.top - kBorder, size);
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
  if (item.submenu) {
    // An arrow at the right points to the submenu.
    const HBRUSH arrow = CreateSolidBrush(text_color);
    const HGDIOBJ old_brush = SelectObject(dc, arrow);
    const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    const int cx = rect.right - kRightPadding / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    const POINT points[] = {{cx - 2, cy - 4}, {cx + 3, cy}, {cx - 2, cy + 5}};
    Polygon(dc, points, 3);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(arrow);
  }
  SetTextColor(dc, text_color);
  RECT text = rect;
  text.left += kCheckColumn;
  DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, DT_SINGLELINE | DT_VCENTER);
}

// The level whose window is `window`, or null.
Level* LevelOf(Tracking* tracking, HWND window) {
  if (!tracking) return nullptr;
  for (Level& level : tracking->levels)
    if (level.window == window) return &level;
  return nullptr;
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillFramed(dc, client, kMenuColor, kFrameColor);
  const Level* level = LevelOf(current, window);
  auto menu = MenuOf(level ? level->menu : 0);
  if (menu) {
    const HGDIOBJ old_font = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < menu->items.size() && i < level->rects.size(); ++i)
      PaintItem(dc, menu->items[i], level->rects[i], static_cast<int>(i) == level->hot);
    SelectObject(dc, old_font);
  }
  EndPaint(window, &paint);
  return 0;
}

bool Notifies(const Tracking& tracking) { return !(tracking.flags & TPM_NONOTIFY); }

// The item `index` of the menu of `level`, or null.
const MenuItem* ItemOf(const Level& level, int index) {
  auto menu = MenuOf(level.menu);
  if (!menu || index < 0 || static_cast<size_t>(index) >= menu->items.size()) return nullptr;
  return &menu->items[index];
}

// Shows the menu of a new deepest level at `at` (TrackPopupMenuEx's point),
// or beside the item `beside` (a screen rectangle) for a submenu.
bool Open(Tracking& tracking, HMENU menu, POINT at, const RECT* beside) {
  auto items = MenuOf(menu);
  if (!items) return false;
  Level level;
  level.menu = menu;
  const SIZE size = LayOut(*items, level);
  const POINT place = beside ? PlaceBeside(*beside, size) : Place(tracking.flags, at.x, at.y, size);
  level.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"#32768", u"", WS_POPUP, place.x,
                                 place.y, size.cx, size.cy, tracking.owner, 0, 0, nullptr);
  if (!level.window) return false;
  tracking.levels.push_back(std::move(level));
  ShowWindow(tracking.levels.back().window, SW_SHOWNOACTIVATE);
  UpdateWindow(tracking.levels.back().window);
  return true;
}

// Closes the submenus deeper than level `depth`.
void CloseBelow(Tracking& tracking, size_t depth) {
  while (tracking.levels.size() > depth + 1) {
    const Level closing = tracking.levels.back();
    tracking.levels.pop_back();
    DestroyWindow(closing.window);
    if (Notifies(tracking)) SendMessageW(tracking.owner, WM_UNINITMENUPOPUP, closing.menu, 0);
  }
}

void SetHot(Tracking& tracking, size_t depth, int hot) {
  Level& level = tracking.levels[depth];
  if (level.hot == hot) return;
  CloseBelow(tracking, depth);
  level.hot = hot;
  RepaintNow(level.window);
  const MenuItem* item = ItemOf(level, hot);
  if (Notifies(tracking) && item) {
    // A submenu's item is named by its position, the others by their command.
    const WORD named = static_cast<WORD>(item->submenu ? hot : item->id);
    const WORD flags = static_cast<WORD>(item->submenu ? MF_POPUP : 0);
    SendMessageW(tracking.owner, WM_MENUSELECT, MAKEWPARAM(named, flags), level.menu);
  }
}

// Opens the submenu of the highlighted item of level `depth`, if it has one.
bool OpenSubmenu(Tracking& tracking, size_t depth) {
  const Level& level = tracking.levels[depth];
  const MenuItem* item = ItemOf(level, level.hot);
  if (!item || !OpensSubmenu(*item)) return false;
  if (tracking.levels.size() > depth + 1) return true;  // open already
  const HMENU submenu = item->submenu;
  if (Notifies(tracking))
    SendMessageW(tracking.owner, WM_INITMENUPOPUP, submenu, MAKELPARAM(static_cast<WORD>(level.hot), FALSE));
  RECT beside = tracking.levels[depth].rects[tracking.levels[depth].hot];
  MapWindowPoints(tracking.levels[depth].window, 0, reinterpret_cast<POINT*>(&beside), 2);
  return Open(tracking, submenu, POINT{}, &beside);
}

int ItemAt(const Level& level, POINT client) {
  for (size_t i = 0; i < level.rects.size(); ++i)
    if (PtInRect(&level.rects[i], client)) return static_cast<int>(i);
  return -1;
}

// Chooses the item `index` of level `depth` when it is an enabled command;
// an item with a submenu opens it instead.
void Choose(Tracking& tracking, size_t depth, int index) {
  const MenuItem* item = ItemOf(tracking.levels[depth], index);
  if (!item || !Enabled(*item)) return;
  if (item->submenu) {
    SetHot(tracking, depth, index);
    OpenSubmenu(tracking, depth);
    return;
  }
  tracking.chosen = item->id;
  tracking.done = true;
}

// Up and Down go to the next enabled item of the deepest menu, round the end.
void Step(Tracking& tracking, int direction) {
  const size_t depth = tracking.levels.size() - 1;
  auto menu = MenuOf(tracking.levels[depth].menu);
  if (!menu || menu->items.empty()) return;
  const int count = static_cast<int>(menu->items.size());
  int index = tracking.levels[depth].hot;
  for (int tries = 0; tries < count; ++tries) {
    index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
    if (Enabled(menu->items[index])) return SetHot(tracking, depth, index);
  }
}

// The deepest level under the screen point, with the item there (-1 for
// none); no level when the point is outside every menu.
std::optional<std::pair<size_t, int>> Hit(const Tracking& tracking, POINT screen) {
  for (size_t depth = tracking.levels.size(); depth-- > 0;) {
    const Level& level = tracking.levels[depth];
    POINT client = screen;
    ScreenToClient(level.window, &client);
    RECT bounds;
    GetClientRect(level.window, &bounds);
    if (PtInRect(&bounds, client)) return std::pair{depth, ItemAt(level, client)};
  }
  return std::nullopt;
}

void OnMouse(Tracking& tracking, HWND window, UINT message, LPARAM lparam) {
  POINT screen{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ClientToScreen(window, &screen);
  const auto hit = Hit(tracking, screen);
  switch (message) {
    case WM_MOUSEMOVE:
      if (hit) {
        SetHot(tracking, hit->first, hit->second);
        OpenSubmenu(tracking, hit->first);
      } else {
        SetHot(tracking, tracking.levels.size() - 1, -1);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!hit) tracking.done = true;
      break;
    case WM_LBUTTONUP:
      if (hit) Choose(tracking, hit->first, hit->second);
      break;
    case WM_RBUTTONUP:
      if (hit && (tracking.flags & TPM_RIGHTBUTTON)) Choose(tracking, hit->first, hit->second);
      break;
  }
}

// Right (or Enter) opens the highlighted item's submenu at its first item;
// Left closes the deepest submenu, Esc too or, with none open, the menu.
void OnKey(Tracking& tracking, WPARAM key) {
  const size_t depth = tracking.levels.size() - 1;
  switch (key) {
    case VK_UP: Step(tracking, -1); break;
    case VK_DOWN: Step(tracking, 1); break;
    case VK_RIGHT:
      if (OpenSubmenu(tracking, depth)) Step(tracking, 1);
      break;
    case VK_RETURN:
      if (OpenSubmenu(tracking, depth)) {
        Step(tracking, 1);
      } else {
        Choose(tracking, depth, tracking.levels[depth].hot);
      }
      break;
    case VK_LEFT:
      if (depth > 0) CloseBelow(tracking, depth - 1);
      break;
    case VK_ESCAPE:
      if (depth > 0) {
        CloseBelow(tracking, depth - 1);
      } else {
        tracking.done = true;
      }
      break;
  }
}

// One message of the menu's loop: the menu's own input, or the thread's
// other messages dispatched as usual.
void Handle(Tracking& tracking, MSG& message) {
  if (LevelOf(&tracking, message.hwnd) && message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST)
    return OnMouse(tracking, message.hwnd, message.message, message.lParam);
  if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) return OnKey(tracking, message.wParam);
  if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) return;  // the menu owns the keyboard
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// Tracks the menu of `tracking` at (x, y); the pointer stays captured by the
// first menu's window, whichever submenu it is over.
UINT Track(Tracking& tracking, HMENU menu, int x, int y) {
  if (!Open(tracking, menu, POINT{x, y}, nullptr)) return 0;
  const HWND first = tracking.levels.front().window;
  SetCapture(first);
  while (!tracking.done) {
    if (GetCapture() != first) break;
    MSG message;
    if (!NextModalMessage(&message)) break;
    Handle(tracking, message);
  }
  if (GetCapture() == first) ReleaseCapture();
  CloseBelow(tracking, 0);
  DestroyWindow(first);
  tracking.levels.clear();
  return tracking.done ? tracking.chosen : 0;
}

}  // namespace

LRESULT MenuWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: return OnPaint(window);
    case WM_ERASEBKGND: return TRUE;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CANCELMODE:
      if (LevelOf(current, window)) current->done = true;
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
  tracking.owner = owner;
  tracking.flags = flags;
  user::current = &tracking;
  const UINT chosen = user::Track(tracking, menu, x, y);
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
  if (!user::current || !rect) return FALSE;
  for (const user::Level& level : user::current->levels) {
    if (level.menu != menu || position >= level.rects.size()) continue;
    *rect = level.rects[position];
    MapWindowPoints(level.window, 0, reinterpret_cast<POINT*>(rect), 2);
    return TRUE;
  }
  return FALSE;
}
