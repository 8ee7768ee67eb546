// Window DCs over the top-level window's surface, BeginPaint and EndPaint.
#include <base/no_destructor.h>
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <user/geometry.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/presenter.h>
#include <user/queue.h>

#include "notify.h"
#include "paint_impl.h"

#include <map>

namespace user {
namespace {

// The DCs handed out by GetDC and BeginPaint: the top-level window whose
// surface each draws on and the part of it each may touch.
struct WindowDc {
  HWND top;
  RECT area;  // window coordinates of the top-level window
};

struct WindowDcs {
  base::Mutex lock;
  std::map<HDC, WindowDc> by_dc GUARDED_BY(lock);
};

WindowDcs& TheDcs() {
  static base::NoDestructor<WindowDcs> dcs;
  return *dcs;
}

// Makes the top-level window's surface match the window's size.
void EnsureSurface(Window& top) REQUIRES(tree_lock) {
  const int width = std::max(1, static_cast<int>(top.rect.right - top.rect.left));
  const int height = std::max(1, static_cast<int>(top.rect.bottom - top.rect.top));
  if (top.surface) {
    DIBSECTION section{};
    GetObject(top.surface, sizeof section, &section);
    if (section.dsBm.bmWidth == width && section.dsBm.bmHeight == height) return;
    DeleteObject(top.surface);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  top.surface = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Cuts `region` (surface coordinates) to a rectangle given in screen
// coordinates and to a window's shape.
void ClipTo(HRGN region, RECT screen_rect, POINT surface_origin, HRGN shape, POINT shape_origin, int mode) {
  OffsetRect(&screen_rect, -surface_origin.x, -surface_origin.y);
  HRGN part = CreateRectRgn(screen_rect.left, screen_rect.top, screen_rect.right, screen_rect.bottom);
  CombineRgn(region, region, part, mode);
  if (shape && mode == RGN_AND) {
    CombineRgn(part, shape, 0, RGN_COPY);
    OffsetRgn(part, shape_origin.x - surface_origin.x, shape_origin.y - surface_origin.y);
    CombineRgn(region, region, part, RGN_AND);
  }
  DeleteObject(part);
}

RECT ClientOnScreen(const Window& window) REQUIRES(tree_lock) {
  const POINT origin = ClientOriginOnScreen(window);
  return RECT{origin.x, origin.y, origin.x + window.client.right - window.client.left,
              origin.y + window.client.bottom - window.client.top};
}

// A DC on the window's client area, clipped as the painting rules say and,
// when `limit` is given, to it (client coordinates).
HDC MakeWindowDc(HWND handle, HRGN limit) {
  HDC dc;
  WindowDc record;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window) return 0;
    auto top = TopLevelOf(window);
    EnsureSurface(*top);
    const POINT surface_origin{top->rect.left, top->rect.top};
    const POINT client_origin = ClientOriginOnScreen(*window);
    HRGN clip = CreateRectRgn(-0x8000000, -0x8000000, 0x8000000, 0x8000000);
    if (limit) {
      HRGN part = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(part, limit, 0, RGN_COPY);
      OffsetRgn(part, client_origin.x - surface_origin.x, client_origin.y - surface_origin.y);
      CombineRgn(clip, clip, part, RGN_AND);
      DeleteObject(part);
    }
    for (auto w = window; w; w = LookUp(w->parent)) {
      const RECT rect = WindowRectOnScreen(*w);
      ClipTo(clip, ClientOnScreen(*w), surface_origin, w->shape, POINT{rect.left, rect.top}, RGN_AND);
    }
    if (window->style & WS_CLIPCHILDREN) {
      for (HWND handle : window->children) {
        auto child = LookUp(handle);
        if (child->style & WS_VISIBLE) ClipTo(clip, WindowRectOnScreen(*child), surface_origin, 0, {}, RGN_DIFF);
      }
    }
    // The visible part is the DC's system clip, which the application's clip
    // region only narrows; device coordinates start at the client origin.
    dc = CreateSurfaceDC(top->surface, POINT{client_origin.x - surface_origin.x, client_origin.y - surface_origin.y},
                         clip);
    GetRgnBox(clip, &record.area);
    DeleteObject(clip);
    record.top = top->handle;
  }
  WindowDcs& dcs = TheDcs();
  base::MutexLock guard(dcs.lock);
  dcs.by_dc[dc] = record;
  return dc;
}

}  // namespace

}  // namespace user

using user::LookUp;
using user::tree_lock;

HDC GetDC(HWND window) {
  if (!window) {
    const HDC dc = CreateCompatibleDC(0);
    user::WindowDcs& dcs = user::TheDcs();
    base::MutexLock guard(dcs.lock);
    dcs.by_dc[dc] = user::WindowDc{0, RECT{}};
    return dc;
  }
  return user::MakeWindowDc(window, 0);
}

int ReleaseDC(HWND, HDC dc) {
  user::WindowDc record;
  {
    user::WindowDcs& dcs = user::TheDcs();
    base::MutexLock guard(dcs.lock);
    auto it = dcs.by_dc.find(dc);
    if (it == dcs.by_dc.end()) return 0;
    record = it->second;
    dcs.by_dc.erase(it);
  }
  DeleteDC(dc);
  if (record.top && !IsRectEmpty(&record.area)) user::NotifySurfaceUpdated(record.top, record.area);
  return 1;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  if (!paint) return 0;
  HRGN update;
  bool erase;
  {
    base::MutexLock guard(tree_lock);
    auto window = LookUp(handle);
    if (!window) return 0;
    update = std::exchange(window->update, 0);
    erase = std::exchange(window->erase, false);
  }
  if (!update) update = CreateRectRgn(0, 0, 0, 0);
  *paint = PAINTSTRUCT{};
  paint->hdc = user::MakeWindowDc(handle, update);
  GetRgnBox(update, &paint->rcPaint);
  user::RepaintChildrenUnder(handle, update, erase);
  DeleteObject(update);
  if (erase) paint->fErase = SendMessageW(handle, WM_ERASEBKGND, paint->hdc, 0) ? FALSE : TRUE;
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

namespace user {

HBITMAP GetWindowSurface(HWND handle) {
  base::MutexLock guard(tree_lock);
  auto window = LookUp(handle);
  if (!window) return 0;
  auto top = TopLevelOf(window);
  EnsureSurface(*top);
  return top->surface;
}

}  // namespace user
