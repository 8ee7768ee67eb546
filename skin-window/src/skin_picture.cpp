/*
 * Loads the pictures that skin items name, draws them and turns mask bitmaps into regions. A file
 * name from an item is joined to the skin's base directory, qualified and loaded as an IPicture,
 * whose bitmap the drawing functions borrow. A mask takes a longer path: it is scaled to the
 * control as a monochrome bitmap, copied into a 24-bit section and scanned row by row, each run of
 * black pixels adding one rectangle. Pictures that are null or no bitmaps draw nothing.
 */
#include <skin_window/skin_picture.h>

#include <automation/bstr.h>
#include <com/ptr.h>
#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/copy_image.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <gdi/scoped.h>
#include <kernel/codepage.h>
#include <shell/path.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace skin_window {
namespace {

using automation::Bstr;
using automation::BstrView;

// Anything but a string reads as empty text. The view points into the variant, so it must not be
// used after the variant is cleared.
std::u16string_view TextOf(const VARIANT& v) { return v.vt == VT_BSTR ? BstrView(v.bstrVal) : std::u16string_view(); }

void AddRect(HRGN* region, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (right <= left || bottom <= top) return;
  const HRGN rect =
      CreateRectRgn(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
  // The first rectangle becomes the region itself, so a region to which nothing was added stays 0;
  // callers rely on this to recognise an empty mask.
  if (!*region) {
    *region = rect;
    return;
  }
  CombineRgn(*region, *region, rect, RGN_OR);
  DeleteObject(rect);
}

// Where position `n` of `count` lands in an extent of `extent`; a count of 1
// has only position 0, at 0.
int64_t Scale(int64_t n, int64_t extent, int64_t count) { return count == 1 ? 0 : n * (extent - 1) / (count - 1); }

}  // namespace

// The bitmap still belongs to the picture: callers must not delete it, and must keep the picture
// alive while they use it.
HBITMAP PictureBitmap(IPicture* picture) {
  SHORT type = PICTYPE_NONE;
  OLE_HANDLE handle = 0;
  if (!picture || FAILED(picture->get_Type(&type)) || type != PICTYPE_BITMAP || FAILED(picture->get_Handle(&handle))) {
    return 0;
  }
  return static_cast<HBITMAP>(handle);
}

SIZE PictureSize(IPicture* picture) {
  BITMAP info{};
  const HBITMAP bitmap = PictureBitmap(picture);
  if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

void DrawPicture(HDC dc, IPicture* picture, const RECT& to) {
  const HBITMAP bitmap = PictureBitmap(picture);
  if (!bitmap) return;
  gdi::ScopedDC memory(CreateCompatibleDC(dc));
  if (!memory) return;
  gdi::ScopedSelection selected(memory.get(), bitmap);
  // Copied pixel for pixel from the picture's top left corner; a smaller `to` cuts the picture off
  // and does not shrink it.
  BitBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, memory.get(), 0, 0, SRCCOPY);
}

// Copies one piece for each rectangle of the region, so the clipping already set in `dc` is
// neither needed nor changed.
void DrawPictureInRegion(HDC dc, IPicture* picture, const RECT& to, HRGN clip) {
  const HBITMAP bitmap = PictureBitmap(picture);
  // Called without a buffer, GetRegionData answers the size it needs. No region means nothing to
  // draw.
  const DWORD size = clip ? GetRegionData(clip, 0, nullptr) : 0;
  if (!bitmap || size < sizeof(RGNDATAHEADER)) return;
  std::vector<char> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  if (GetRegionData(clip, size, data) != size) return;
  gdi::ScopedDC memory(CreateCompatibleDC(dc));
  if (!memory) return;
  gdi::ScopedSelection selected(memory.get(), bitmap);
  const size_t count = std::min<size_t>(data->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  for (size_t i = 0; i < count; ++i) {
    RECT part;
    std::memcpy(&part, data->Buffer + i * sizeof(RECT), sizeof part);
    part = {std::max(part.left, to.left), std::max(part.top, to.top), std::min(part.right, to.right),
            std::min(part.bottom, to.bottom)};
    if (part.right <= part.left || part.bottom <= part.top) continue;
    // The source is offset by the corner of `to`, so the pieces join up as one picture. With `to`
    // at (10, 10) to (50, 50), a rectangle (0, 20) to (30, 40) is cut to (10, 20) to (30, 40) and
    // copied from (0, 10).
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory.get(), part.left - to.left,
           part.top - to.top, SRCCOPY);
  }
}

HRESULT QualifySkinPath(const VARIANT& base, const VARIANT& name, VARIANT* path) {
  if (!path) return E_POINTER;
  // The old content is not freed, so `path` must not hold a value that still needs clearing.
  VariantInit(path);
  // The two are joined as they stand, with no separator put between them.
  const std::string joined = kernel::Utf16ToUtf8Lossy(TextOf(base)) + kernel::Utf16ToUtf8Lossy(TextOf(name));
  path->bstrVal = Bstr::FromUtf8(shell::QualifyPath(joined)).Detach();
  path->vt = VT_BSTR;
  return S_OK;
}

HRESULT LoadSkinPicture(ITarkelSkin* skin, const VARIANT& name, IPicture** picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  // An empty name is refused here, since with the base directory in front it would become the path
  // of the directory itself.
  if (TextOf(name).empty() || !skin) return E_FAIL;
  VARIANT base;
  VariantInit(&base);
  // The type is set before the call, so that VariantClear frees the string the skin stores.
  base.vt = VT_BSTR;
  skin->GetBaseDirectory(&base.bstrVal);
  VARIANT path;
  QualifySkinPath(base, name, &path);
  VariantClear(&base);
  const HRESULT hr = OleLoadPicturePath(path.bstrVal ? path.bstrVal : u"", nullptr, 0, 0, IPicture::iid,
                                        reinterpret_cast<void**>(picture));
  VariantClear(&path);
  return hr;
}

com::ComPtr<IPicture> LoadItemPicture(ITarkelSkin* skin, std::u16string_view id, const char16_t* path) {
  VARIANT name;
  VariantInit(&name);
  skin->GetInfo(Bstr(id).Get(), Bstr(path).Get(), &name);
  com::ComPtr<IPicture> picture;
  // The result can be ignored: LoadSkinPicture sets the pointer to null before anything can fail,
  // and null is what callers get for a picture that is missing or cannot be loaded.
  LoadSkinPicture(skin, name, picture.GetAddressOf());
  VariantClear(&name);
  return picture;
}

int LoadMaskRegion(ITarkelSkin* skin, const VARIANT& mask, int width, int height, HRGN* region) {
  com::ComPtr<IPicture> picture;
  if (FAILED(LoadSkinPicture(skin, mask, picture.GetAddressOf()))) return -1;
  const HBITMAP bitmap = PictureBitmap(picture.Get());
  if (!bitmap) return -1;
  // Scaling happens here, so the region comes out in the control's own size and needs no target
  // rectangle.
  gdi::ScopedObject monochrome(CopyImage(bitmap, IMAGE_BITMAP, width, height, LR_MONOCHROME));
  if (!monochrome) return -1;
  HRGN built = 0;
  BitmapToRegion(monochrome.get(), &built);
  *region = built;
  return 0;
}

HRESULT BitmapToRegion(HBITMAP bitmap, HRGN* region, const RECT* target) {
  *region = 0;
  BITMAP info{};
  if (GetObjectType(bitmap) != OBJ_BITMAP || !GetObject(bitmap, sizeof info, &info)) return E_FAIL;
  BITMAPINFO header{};
  // The positive height makes the section bottom-up, and 24 bits give three bytes a pixel;
  // DibToRegion depends on both.
  header.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, info.bmHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  gdi::ScopedObject section(CreateDIBSection(0, &header, DIB_RGB_COLORS, &bits, nullptr, 0));
  gdi::ScopedDC from(CreateCompatibleDC(0));
  gdi::ScopedDC to(CreateCompatibleDC(0));
  if (!section || !from || !to) return E_OUTOFMEMORY;
  {
    // The block ends both selections before the section's bits are read below.
    gdi::ScopedSelection from_selected(from.get(), bitmap);
    gdi::ScopedSelection to_selected(to.get(), section.get());
    if (!from_selected || !to_selected) return E_FAIL;
    // Monochrome pixels become black (0) and white (1): a fresh DC's text
    // and background colours.
    BitBlt(to.get(), 0, 0, info.bmWidth, info.bmHeight, from.get(), 0, 0, SRCCOPY);
  }
  DibToRegion(section.get(), target ? *target : RECT{0, 0, info.bmWidth, info.bmHeight}, region);
  return S_OK;
}

void DibToRegion(HBITMAP section, const RECT& target, HRGN* region) {
  DIBSECTION dib{};
  // Only a DIB section fills the whole structure; a plain bitmap answers with the smaller BITMAP
  // and has no bits to read. The region is then left as it was.
  if (GetObject(section, sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBitsPixel != 24 || !dib.dsBm.bmBits) return;
  // 64-bit values keep the products in Scale from overflowing.
  const int64_t w = dib.dsBm.bmWidth;
  const int64_t h = dib.dsBm.bmHeight;
  const int64_t width = int64_t{target.right} - target.left;
  const int64_t height = int64_t{target.bottom} - target.top;
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  const auto* bits = static_cast<const BYTE*>(dib.dsBm.bmBits);
  for (int64_t i = 0; i < h; ++i) {
    // Each row reaches down to where the next begins, and the last is cut at the edge. Three rows
    // on a height of 5 start at 0, 2 and 4; the last would end at 6 and is held to 5. A single row
    // covers the full height.
    const int64_t y0 = h == 1 ? 0 : Scale(i, height, h);
    const int64_t y1 = h == 1 ? height : std::min(height, Scale(i + 1, height, h));
    const BYTE* row = bits + (h - 1 - i) * dib.dsBm.bmWidthBytes;  // bottom-up
    const auto black = [row](int64_t x) { return row[3 * x] == 0 && row[3 * x + 1] == 0 && row[3 * x + 2] == 0; };
    for (int64_t a = 0; a < w;) {
      if (!black(a)) {
        ++a;
        continue;
      }
      int64_t b = a + 1;
      while (b < w && black(b)) ++b;
      // A run touching the right edge ends at the full width. With 3 pixels on a width of 5, black
      // pixels 1 and 2 give 2 to 5. When shrinking, a run can come out empty: pixel 0 of 5 on a
      // width of 3 gives 0 to 0, which AddRect drops.
      AddRect(region, Scale(a, width, w), y0, b == w ? width : Scale(b, width, w), y1);
      a = b;
    }
  }
}

}  // namespace skin_window
