// Pictures and masks of skinned windows and controls: image paths of the
// skin qualified against its folder, pictures loaded from them, and window
// regions built from mask bitmaps.
//
// A mask pixel is inside when it is pure black. The mask scan maps picture
// row i (of h) to target rows i*(H-1)/(h-1) .. min(H, (i+1)*(H-1)/(h-1)) and a
// black run [a, b) to target columns a*(W-1)/(w-1) .. b*(W-1)/(w-1), a run
// reaching the row's end to W; with W = w and H = h each black pixel becomes
// exactly itself. A mask one pixel wide (or high) covers the target's whole
// width (or height) with each black pixel.
#pragma once

#include <interfaces/skin.h>

#include <automation/variant.h>
#include <com/ptr.h>
#include <gdi/types.h>
#include <ole/picture.h>

#include <string_view>

namespace skin_window {

// `name` (a VT_BSTR; "\" separates folders) joined to the folder `base` and
// qualified, as a VT_BSTR in `path`; its text is empty when that gives no
// full path.
HRESULT QualifySkinPath(const VARIANT& base, const VARIANT& name, VARIANT* path);

// The bitmap of a bitmap picture; 0 for any other picture or none.
HBITMAP PictureBitmap(IPicture* picture);

// The pixel size of a bitmap picture; 0 x 0 for any other picture or none.
SIZE PictureSize(IPicture* picture);

// Copies the bitmap of `picture` (SRCCOPY) to `to` on `dc`, at its own
// scale; nothing for a picture without a bitmap.
void DrawPicture(HDC dc, IPicture* picture, const RECT& to);
// The same, covering only the parts of `to` inside `clip` (in the DC's
// coordinates), whatever clipping the DC has.
void DrawPictureInRegion(HDC dc, IPicture* picture, const RECT& to, HRGN clip);

// The picture the skin's image path `name` (a VT_BSTR from GetInfo) names.
// E_FAIL with a null picture when `name` is empty, else the picture loader's
// result. E_POINTER for a null `picture`.
HRESULT LoadSkinPicture(ITarkelSkin* skin, const VARIANT& name, IPicture** picture);

// The picture at the skin path `path` of the item `id`; null when the path
// is missing or its file does not load.
com::ComPtr<IPicture> LoadItemPicture(ITarkelSkin* skin, std::u16string_view id, const char16_t* path);

// The region of the mask the skin's image path `mask` names, copied to
// `width` x `height` as a monochrome bitmap first (so only pure white is
// outside). 0 with the region in `region` (0 when nothing is inside); -1,
// leaving `region` alone, when the mask does not load as a bitmap.
int LoadMaskRegion(ITarkelSkin* skin, const VARIANT& mask, int width, int height, HRGN* region);

// The region of the black pixels of `bitmap` scanned as 24 bits per pixel,
// scaled into the extent of `target` (the bitmap's own extent when null) with
// its origin at (0, 0). `region` gets 0 when nothing is inside. E_FAIL when
// `bitmap` is no bitmap, E_OUTOFMEMORY when its copy cannot be made.
HRESULT BitmapToRegion(HBITMAP bitmap, HRGN* region, const RECT* target = nullptr);

// The mask scan of a 24-bit bottom-up section into the extent of `target`,
// ORed into `region` (created by the first rectangle when 0).
void DibToRegion(HBITMAP section, const RECT& target, HRGN* region);

}  // namespace skin_window
