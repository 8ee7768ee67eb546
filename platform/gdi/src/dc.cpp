/*
 * Creates and deletes DCs and keeps the state that drawing reads: selected objects, colours,
 * modes, origins and clip. Setters record the call and then change DcState under a DcLock, while
 * getters leave nothing in the log. SaveDC and RestoreDC move that state as a whole; the bitmap,
 * device_origin and system_clip lie outside it. Clip regions stay in the DC's own device
 * coordinates and reach surface pixels only in EffectiveClip. The mutex is not recursive, so code
 * that holds a DcLock must not call a function that locks the same DC.
 */
#include <gdi/bitmap.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>

#include "dc_impl.h"

#include <algorithm>

namespace gdi {

// Stock objects fill each slot from the start, so the first selection of a pen, brush, font or
// bitmap has a real handle to give back.
Dc::Dc() : Object(kType) {
  state.pen = Find<Pen>(GetStockObject(BLACK_PEN));
  state.pen_handle = GetStockObject(BLACK_PEN);
  state.brush = Find<Brush>(GetStockObject(WHITE_BRUSH));
  state.brush_handle = GetStockObject(WHITE_BRUSH);
  state.font = FindObject(StockFont());
  state.font_handle = StockFont();
  state.bk_mode = OPAQUE;
  state.bk_color = RGB(255, 255, 255);
  state.text_color = RGB(0, 0, 0);
  state.rop2 = R2_COPYPEN;
  state.poly_fill_mode = ALTERNATE;
  state.stretch_mode = BLACKONWHITE;
  bitmap_handle = StockBitmap();
  bitmap = Find<Bitmap>(bitmap_handle);
}

// The DC's clip is shifted by device_origin before the cut, while system_clip is already in
// surface pixels. With device_origin (5, 5), a clip of 0,0 to 10,10 becomes 5,5 to 15,15. The
// caller must hold the lock.
RectList Dc::EffectiveClip() const {
  RectList bounds = RectListOf(0, 0, bitmap->width, bitmap->height);
  if (system_clip) bounds = CombineRectLists(*system_clip, bounds, RGN_AND);
  if (!state.clip) return bounds;
  return CombineRectLists(OffsetRectList(*state.clip, device_origin.x, device_origin.y), bounds, RGN_AND);
}

// The shared pointer keeps the DC, and so its mutex, alive even if another thread removes the
// handle meanwhile. It is declared before the guard, so the guard unlocks first on destruction.
DcLock::DcLock(HDC handle) : dc_(Find<Dc>(handle)) {
  if (dc_) guard_ = std::unique_lock(dc_->lock);
}

}  // namespace gdi

using namespace gdi;

namespace {

// Runs `change` on the state of a locked DC after recording the call; returns `failed` for a bad handle.
template <class R, class F>
R Change(HDC dc, const char* function, std::initializer_list<int32_t> args, R failed, F change) {
  DcLock lock(dc);
  if (!lock) return failed;
  lock->Record(function, args);
  return change(lock->state);
}

// Like Change but without recording, so queries do not show up in a recording DC's log.
template <class R, class F>
R Read(HDC dc, R failed, F read) {
  DcLock lock(dc);
  if (!lock) return failed;
  return read(lock->state);
}

template <class T>
T Swap(T& field, T value) {
  // After the swap the by-value parameter holds the old value, which setters return as the
  // previous setting.
  std::swap(field, value);
  return value;
}

// Gives the DC a new bitmap and returns the old handle, or returns 0 with nothing changed. A
// bitmap other than the stock one belongs to one DC at a time, tracked in its selected_in.
HGDIOBJ SelectBitmap(Dc& dc, HBITMAP handle) {
  auto bitmap = Find<Bitmap>(handle);
  if (!bitmap) return 0;
  // Must come before the claim below, which would fail because selected_in already names this DC.
  if (handle == dc.bitmap_handle) return handle;
  // A surface DC never claimed its bitmap, so it may not exchange it.
  if (dc.shares_surface) return 0;
  if (handle != StockBitmap()) {
    uint32_t none = 0;
    // Two DCs have different locks, so the claim itself has to be atomic: only the one that finds
    // 0 here gets the bitmap.
    if (!bitmap->selected_in.compare_exchange_strong(none, dc.handle)) return 0;
  }
  // The old bitmap is released only after the new one is claimed, and before dc.bitmap is
  // overwritten.
  if (dc.bitmap_handle != StockBitmap()) dc.bitmap->selected_in.store(0);
  dc.bitmap = std::move(bitmap);
  return Swap(dc.bitmap_handle, handle);
}

// No value removes the clip, which reports SIMPLEREGION. Otherwise the result describes the clip
// as given, not as cut to the surface.
int SetClip(Dc& dc, std::optional<RectList> clip) {
  dc.state.clip = std::move(clip);
  return dc.state.clip ? ComplexityOf(*dc.state.clip) : SIMPLEREGION;
}

}  // namespace

HDC CreateCompatibleDC(HDC dc) {
  // The argument is only checked for validity; nothing is copied from that DC.
  if (dc && !Find<Dc>(dc)) return 0;
  auto created = std::make_shared<Dc>();
  const HDC handle = Add(created);
  // The handle exists only after Add, and SelectBitmap needs it to mark bitmaps as held by this
  // DC.
  created->handle = handle;
  return handle;
}

BOOL DeleteDC(HDC dc) {
  // The lookup as a Dc comes first, so the handle of another kind of object is not removed by
  // mistake.
  auto removed = std::static_pointer_cast<Dc>(Find<Dc>(dc) ? RemoveObject(dc) : nullptr);
  if (!removed) return FALSE;
  std::function<void()> on_delete;
  {
    // Waits for a call still working on this DC in another thread.
    std::lock_guard guard(removed->lock);
    if (!removed->shares_surface && removed->bitmap_handle != StockBitmap()) removed->bitmap->selected_in.store(0);
    if (removed->printer_page) DeleteObject(removed->bitmap_handle);  // the page is the DC's own
    on_delete = std::move(removed->on_delete);
  }
  // Runs after the guard's block has ended, so the callback does not execute with the DC's mutex
  // held.
  if (on_delete) on_delete();
  return TRUE;
}

namespace gdi {

HDC CreatePrinterPageDC(const PrinterPage& page, std::function<void()> on_delete) {
  // The limit is 268435456 pixels, which 16384 x 16384 just meets. The product is taken in 64 bits
  // so that large sizes cannot overflow before the comparison.
  constexpr int64_t kMaxPixels = int64_t{1} << 28;
  if (page.width <= 0 || page.height <= 0 || page.dpi_x <= 0 || page.dpi_y <= 0 ||
      int64_t{page.width} * page.height > kMaxPixels) {
    return 0;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = page.width;
  info.bmiHeader.biHeight = page.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return 0;
  // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
  // 16.
  const size_t stride = (static_cast<size_t>(page.width) * 3 + 3) & ~size_t{3};
  // All bytes 0xFF make the page white, padding included.
  std::fill_n(static_cast<uint8_t*>(bits), stride * static_cast<size_t>(page.height), 0xFF);
  const HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, bitmap);
  {
    // Taken only after SelectObject, which locks the same mutex. Once printer_page is set,
    // DeleteDC also deletes the bitmap.
    DcLock lock(dc);
    lock->printer_page = page;
    lock->on_delete = std::move(on_delete);
  }
  return dc;
}

// Accepts printer pages only; a second call replaces the earlier sink.
BOOL SetPrintedTextSink(HDC dc, std::function<void(const PrintedText&)> on_text) {
  DcLock lock(dc);
  if (!lock || !lock->printer_page) return FALSE;
  lock->on_text = std::move(on_text);
  return TRUE;
}

}  // namespace gdi

// Makes a DC that draws on a surface without claiming it in selected_in, so several such DCs can
// share one bitmap.
HDC CreateSurfaceDC(HBITMAP surface, POINT device_origin, HRGN visible) {
  auto bitmap = Find<Bitmap>(surface);
  if (!bitmap) return 0;
  auto created = std::make_shared<Dc>();
  if (visible) {
    auto region = Find<Region>(visible);
    if (!region) return 0;
    // The rectangles are copied, so the DC does not depend on the region afterwards. Without a
    // region the whole surface stays open.
    created->system_clip = region->rects;
  }
  created->device_origin = device_origin;
  created->bitmap = std::move(bitmap);
  created->bitmap_handle = surface;
  created->shares_surface = true;
  const HDC handle = Add(created);
  created->handle = handle;
  return handle;
}

int GetDeviceCaps(HDC dc, int index) {
  constexpr int kScreenBitsPerPixel = 32;
  DcLock lock(dc);
  if (!lock) return 0;
  if (const std::optional<PrinterPage>& page = lock->printer_page) {
    constexpr double kMillimetresPerInch = 25.4;
    switch (index) {
      case TECHNOLOGY: return DT_RASPRINTER;
      case BITSPIXEL: return 24;
      case PLANES: return 1;
      case LOGPIXELSX: return page->dpi_x;
      case LOGPIXELSY: return page->dpi_y;
      case HORZRES: return page->width;
      case VERTRES: return page->height;
      // Pixels to millimetres, rounded to nearest: 2550 pixels at 300 dpi are 215.9 mm, reported
      // as 216.
      case HORZSIZE: return static_cast<int>(page->width * kMillimetresPerInch / page->dpi_x + 0.5);
      case VERTSIZE: return static_cast<int>(page->height * kMillimetresPerInch / page->dpi_y + 0.5);
      case PHYSICALWIDTH: return page->physical_width;
      case PHYSICALHEIGHT: return page->physical_height;
      case PHYSICALOFFSETX: return page->offset_x;
      case PHYSICALOFFSETY: return page->offset_y;
      default: return 0;
    }
  }
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case BITSPIXEL: return kScreenBitsPerPixel;  // a memory DC reports its device, not its bitmap
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DcLock lock(dc);
  if (!lock) return 0;
  auto found = FindObject(object);
  if (!found) return 0;
  // Recorded before the selection is tried, so a bitmap that is then refused still appears in the
  // log.
  lock->Record("SelectObject", {static_cast<int32_t>(found->type), static_cast<int32_t>(object)});
  DcState& s = lock->state;
  switch (found->type) {
    case OBJ_PEN: s.pen = std::static_pointer_cast<Pen>(found); return Swap(s.pen_handle, object);
    case OBJ_BRUSH: s.brush = std::static_pointer_cast<Brush>(found); return Swap(s.brush_handle, object);
    case OBJ_FONT: s.font = std::move(found); return Swap(s.font_handle, object);
    case OBJ_BITMAP: return SelectBitmap(*lock, object);
    // A region is copied into the clip rather than held, so the result is its complexity, not a
    // previous handle.
    case OBJ_REGION: return static_cast<HGDIOBJ>(SetClip(*lock, std::static_pointer_cast<Region>(found)->rects));
    default: return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  DcLock lock(dc);
  if (!lock) return 0;
  switch (type) {
    case OBJ_PEN: return lock->state.pen_handle;
    case OBJ_BRUSH: return lock->state.brush_handle;
    case OBJ_FONT: return lock->state.font_handle;
    case OBJ_BITMAP: return lock->bitmap_handle;
    default: return 0;
  }
}

int SaveDC(HDC dc) {
  DcLock lock(dc);
  if (!lock) return 0;
  lock->Record("SaveDC", {});
  // The copy shares ownership of the pen, brush and font, which therefore outlive their
  // deselection. The returned depth is the level RestoreDC takes, counting from 1.
  lock->saved.push_back(lock->state);
  return static_cast<int>(lock->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  DcLock lock(dc);
  if (!lock) return FALSE;
  lock->Record("RestoreDC", {saved});
  const int depth = static_cast<int>(lock->saved.size());
  // A negative number counts back from the newest level: with three saved, -1 means level 3 and -3
  // means level 1. A positive one names the level itself.
  const int target = saved < 0 ? depth + saved + 1 : saved;
  if (saved == 0 || target < 1 || target > depth) return FALSE;
  lock->state = std::move(lock->saved[static_cast<size_t>(target - 1)]);
  // The restored level goes too, along with those above it: restoring level 2 of 3 leaves one.
  lock->saved.resize(static_cast<size_t>(target - 1));
  return TRUE;
}

int SetBkMode(HDC dc, int mode) {
  // Checked before Change, so a refused mode is neither recorded nor stored; the other mode
  // setters do likewise.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return Change(dc, "SetBkMode", {mode}, 0, [&](DcState& s) { return Swap(s.bk_mode, mode); });
}
int GetBkMode(HDC dc) {
  return Read(dc, 0, [](DcState& s) { return s.bk_mode; });
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return Change(dc, "SetBkColor", {static_cast<int32_t>(color)}, CLR_INVALID,
                [&](DcState& s) { return Swap(s.bk_color, color & 0xFFFFFFu); });
}
COLORREF GetBkColor(HDC dc) {
  return Read(dc, CLR_INVALID, [](DcState& s) { return s.bk_color; });
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return Change(dc, "SetTextColor", {static_cast<int32_t>(color)}, CLR_INVALID,
                [&](DcState& s) { return Swap(s.text_color, color & 0xFFFFFFu); });
}
COLORREF GetTextColor(HDC dc) {
  return Read(dc, CLR_INVALID, [](DcState& s) { return s.text_color; });
}

int SetROP2(HDC dc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return Change(dc, "SetROP2", {mode}, 0, [&](DcState& s) { return Swap(s.rop2, mode); });
}
int GetROP2(HDC dc) {
  return Read(dc, 0, [](DcState& s) { return s.rop2; });
}

int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return Change(dc, "SetPolyFillMode", {mode}, 0, [&](DcState& s) { return Swap(s.poly_fill_mode, mode); });
}
int GetPolyFillMode(HDC dc) {
  return Read(dc, 0, [](DcState& s) { return s.poly_fill_mode; });
}

int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return Change(dc, "SetStretchBltMode", {mode}, 0, [&](DcState& s) { return Swap(s.stretch_mode, mode); });
}
int GetStretchBltMode(HDC dc) {
  return Read(dc, 0, [](DcState& s) { return s.stretch_mode; });
}

int SetMapMode(HDC dc, int mode) {
  // One logical unit is always one pixel, so there is no mode to store and the origins alone make
  // up the mapping.
  if (mode != MM_TEXT) return 0;
  return Change(dc, "SetMapMode", {mode}, 0, [](DcState&) { return MM_TEXT; });
}
int GetMapMode(HDC dc) {
  return Read(dc, 0, [](DcState&) { return MM_TEXT; });
}

namespace {

// Shared by the three origin setters, which pass the DcState field to change. The old value goes
// to `previous` before being overwritten; null skips that, and a bad handle leaves it untouched.
BOOL SetOrigin(HDC dc, const char* function, POINT DcState::*field, int x, int y, POINT* previous) {
  return Change(dc, function, {x, y}, FALSE, [&](DcState& s) {
    if (previous) *previous = s.*field;
    s.*field = POINT{x, y};
    return TRUE;
  });
}

BOOL GetOrigin(HDC dc, POINT DcState::*field, POINT* origin) {
  if (!origin) return FALSE;
  return Read(dc, FALSE, [&](DcState& s) {
    *origin = s.*field;
    return TRUE;
  });
}

}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetOrigin(dc, "SetViewportOrgEx", &DcState::viewport_org, x, y, previous);
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) { return GetOrigin(dc, &DcState::viewport_org, origin); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetOrigin(dc, "SetWindowOrgEx", &DcState::window_org, x, y, previous);
}
BOOL GetWindowOrgEx(HDC dc, POINT* origin) { return GetOrigin(dc, &DcState::window_org, origin); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  return SetOrigin(dc, "SetBrushOrgEx", &DcState::brush_org, x, y, previous);
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  DcLock lock(dc);
  // A count of zero or less succeeds without touching `points`, which may then be null.
  if (!lock || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i)
    points[i] = POINT{ClampToLong(lock->ToDeviceX(points[i].x)), ClampToLong(lock->ToDeviceY(points[i].y))};
  return TRUE;
}

int SelectClipRgn(HDC dc, HRGN region) {
  DcLock lock(dc);
  if (!lock) return ERROR;
  std::optional<RectList> clip;
  if (region) {
    auto found = Find<Region>(region);
    // A bad region handle leaves the present clip in place and goes unrecorded; a null one removes
    // the clip.
    if (!found) return ERROR;
    clip = found->rects;
  }
  lock->Record("SelectClipRgn", {static_cast<int32_t>(region)});
  return SetClip(*lock, std::move(clip));
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DcLock lock(dc);
  if (!lock) return ERROR;
  lock->Record("IntersectClipRect", {left, top, right, bottom});
  // Uses LogicalToDevice, not ToDevice, because EffectiveClip adds device_origin later; adding it
  // here would shift the clip twice.
  const RectList rect =
      RectListOf(ClampToLong(lock->LogicalToDeviceX(left)), ClampToLong(lock->LogicalToDeviceY(top)),
                 ClampToLong(lock->LogicalToDeviceX(right)), ClampToLong(lock->LogicalToDeviceY(bottom)));
  // Without a clip region the rectangle becomes the region; the surface's edges apply when drawing.
  return SetClip(*lock, lock->state.clip ? CombineRectLists(*lock->state.clip, rect, RGN_AND) : rect);
}

int GetClipBox(HDC dc, RECT* box) {
  DcLock lock(dc);
  if (!lock || !box) return ERROR;
  const RectList clip = lock->EffectiveClip();
  const RECT device = BoundsOf(clip);
  // The surface position of logical 0, subtracted to turn surface pixels back into logical ones.
  // With window_org.x 10 and device_origin.x 100, dx is 90, so surface pixel 100 is logical 10.
  const int64_t dx = lock->ToDeviceX(0);
  const int64_t dy = lock->ToDeviceY(0);
  *box = RECT{ClampToLong(device.left - dx), ClampToLong(device.top - dy), ClampToLong(device.right - dx),
              ClampToLong(device.bottom - dy)};
  return ComplexityOf(clip);
}
