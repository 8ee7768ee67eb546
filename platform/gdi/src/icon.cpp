/*
 * Builds icons from a mask and an optional colour bitmap, hands their parts back, and draws them
 * with raster operations. Creation copies the caller's bitmaps into one Icon in the handle table,
 * and the other calls look it up there by type. Both drawing calls lock the DC, check their
 * arguments, record the call and then share one blitting routine.
 */
#include <gdi/blit.h>
#include <gdi/icon.h>

#include "blit_impl.h"
#include "icon_impl.h"

using namespace gdi;

namespace {

std::shared_ptr<Bitmap> CopyOf(const Bitmap& bitmap) {
  auto copy = std::make_shared<Bitmap>(bitmap.width, bitmap.height, bitmap.bpp, bitmap.dib, bitmap.colors);
  copy->bits = bitmap.bits;
  return copy;
}

BOOL Draw(Dc& dc, int x, int y, const Icon& icon, int width, int height, UINT flags) {
  // Zero means the icon's own size, taken separately for each dimension.
  const int w = width ? width : icon.width;
  const int h = height ? height : icon.height;
  const bool both = (flags & DI_NORMAL) == DI_NORMAL;
  // The mask has to go first: SRCAND keeps the destination where the mask is 1 and blackens it
  // where it is 0, so the SRCINVERT that follows lands on black there. With just one part
  // requested, it is copied plainly.
  if (flags & DI_MASK)
    BlitBitmap(dc, x, y, w, h, *icon.mask, 0, 0, icon.width, icon.height, both ? SRCAND : SRCCOPY, true);
  if (flags & DI_IMAGE) {
    const DWORD rop = both ? SRCINVERT : SRCCOPY;
    if (icon.color)
      BlitBitmap(dc, x, y, w, h, *icon.color, 0, 0, icon.width, icon.height, rop, false);
    else
      BlitBitmap(dc, x, y, w, h, *icon.mask, 0, icon.height, icon.width, icon.height, rop, true);
  }
  return TRUE;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return 0;
  auto mask = Find<Bitmap>(info->hbmMask);
  if (!mask || mask->bpp != 1) return 0;
  auto icon = std::make_shared<Icon>();
  icon->is_icon = info->fIcon != FALSE;
  icon->hotspot = POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  icon->mask = CopyOf(*mask);
  icon->width = mask->width;
  icon->height = mask->height;
  if (info->hbmColor) {
    auto color = Find<Bitmap>(info->hbmColor);
    if (!color || color->width != mask->width || color->height != mask->height) return 0;
    icon->color = CopyOf(*color);
  } else {
    // Without a colour bitmap the mask holds two stacked images: a height of 64 gives a 32-row
    // icon, with the AND mask in rows 0-31 and the XOR image in rows 32-63. A height below 2 would
    // leave no rows.
    if (mask->height < 2) return 0;
    icon->height = mask->height / 2;
  }
  return Add(std::move(icon));
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
  auto icon = Find<Icon>(handle);
  if (!icon || !info) return FALSE;
  info->fIcon = icon->is_icon ? TRUE : FALSE;
  info->xHotspot = static_cast<DWORD>(icon->hotspot.x);
  info->yHotspot = static_cast<DWORD>(icon->hotspot.y);
  // Each call adds new bitmaps to the table, which the caller has to delete; the icon keeps its
  // own.
  info->hbmMask = Add(CopyOf(*icon->mask));
  info->hbmColor = icon->color ? Add(CopyOf(*icon->color)) : 0;
  return TRUE;
}

// The typed lookup comes first so that a handle to another kind of object is not removed.
BOOL DestroyIcon(HICON icon) { return Find<Icon>(icon) && RemoveObject(icon) ? TRUE : FALSE; }

BOOL DrawIcon(HDC dc, int x, int y, HICON handle) {
  DcLock lock(dc);
  auto icon = Find<Icon>(handle);
  if (!lock || !icon) return FALSE;
  lock->Record("DrawIcon", {x, y, static_cast<int32_t>(handle)});
  return Draw(*lock, x, y, *icon, 0, 0, DI_NORMAL);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT step, HBRUSH flicker_free_brush,
                UINT flags) {
  DcLock lock(dc);
  auto icon = Find<Icon>(handle);
  // Animation steps and a background brush are refused, as are flags that select neither mask nor
  // image.
  if (!lock || !icon || step != 0 || flicker_free_brush != 0 || !(flags & DI_NORMAL)) return FALSE;
  lock->Record("DrawIconEx", {x, y, static_cast<int32_t>(handle), width, height, static_cast<int32_t>(flags)});
  return Draw(*lock, x, y, *icon, width, height, flags);
}
