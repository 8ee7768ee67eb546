/*
 * Copies a bitmap by selecting source and copy into two temporary memory DCs and stretching one
 * onto the other. A failure at any step returns 0, and the scoped copy gives up its handle only
 * once the pixels are in place.
 */
#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/copy_image.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/scoped.h>

HGDIOBJ CopyImage(HGDIOBJ image, UINT type, int width, int height, UINT flags) {
  BITMAP source{};
  if (type != IMAGE_BITMAP || GetObjectType(image) != OBJ_BITMAP || !GetObject(image, sizeof source, &source)) return 0;
  if (width < 0 || height < 0) return 0;
  // Zero keeps the source's size on that axis alone: a 32x16 bitmap asked for as 64x0 becomes
  // 64x16.
  if (width == 0) width = source.bmWidth;
  if (height == 0) height = source.bmHeight;
  gdi::ScopedObject copy(flags & LR_MONOCHROME ? CreateBitmap(width, height, 1, 1, nullptr)
                                               : CreateCompatibleBitmap(0, width, height));
  gdi::ScopedDC from(CreateCompatibleDC(0));
  gdi::ScopedDC to(CreateCompatibleDC(0));
  if (!copy || !from || !to) return 0;
  {
    // Selecting fails for a bitmap that another DC already holds, so such an image cannot be
    // copied.
    gdi::ScopedSelection from_selected(from.get(), image);
    gdi::ScopedSelection to_selected(to.get(), copy.get());
    if (!from_selected || !to_selected) return 0;
    // A fresh DC's background is white: the colour that turns into 1 (white)
    // when colour becomes monochrome.
    if (!StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, source.bmWidth, source.bmHeight, SRCCOPY)) {
      return 0;
    }
  }
  return copy.release();
}
