/*
 * Builds a window's shape and picture out of the parts a skin lists for it. OnImageChanged loads
 * each part's picture and mask and sets loaded_, without which layouts are ignored.
 * OnLayoutChanged then asks the skin for the part rectangles, joins the part shapes into one
 * window region and may size the window to it. Paint and GetPartRect use the rectangles stored by
 * that layout. Once the parts are loaded, HandleMessage gives the whole window to the client area.
 */
#include <skin_window/skin_advise.h>
#include <skin_window/skin_picture.h>
#include <skin_window/skin_window.h>

#include <automation/bstr.h>
#include <gdi/bitmap.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/objects.h>
#include <gdi/region.h>
#include <gdi/scoped.h>
#include <user/user.h>

namespace skin_window {
namespace {

using automation::Bstr;
using automation::BstrView;

// WM_NCCALCSIZE's answer that the rectangles it was given are the valid ones.
constexpr LRESULT kValidRects = 0x0400;

// The skin's text at `path` under the item `id`, as GetInfo gives it.
VARIANT Info(ITarkelSkin* skin, std::u16string_view id, const char16_t* path) {
  VARIANT value;
  // When GetInfo writes nothing the result stays VT_EMPTY. Clearing the value is left to the
  // caller.
  VariantInit(&value);
  skin->GetInfo(Bstr(id).Get(), Bstr(path).Get(), &value);
  return value;
}

bool IsSeparator(char16_t c) { return c == u',' || c == u'\a' || c == u'\n' || c == u' ' || c == u'\t'; }

}  // namespace

// Runs of separators give no empty parts: in "A, B" the comma ends A, the space gives nothing and
// B runs to the end.
std::vector<std::u16string> SplitPartsList(std::u16string_view list) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = start;
    while (end < list.size() && !IsSeparator(list[end])) ++end;
    if (end > start) parts.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

SkinWindow::~SkinWindow() { SetSkin(nullptr); }

HRESULT SkinWindow::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An aggregated window answers IUnknown with its owner, so that both share one COM identity; the
  // AddRef below then counts the owner.
  if (riid == IUnknown::iid && owner_) {
    *ppv = owner_;
  } else if (riid == IUnknown::iid || riid == IDispatch::iid || riid == ITarkelSkinEvents::iid) {
    *ppv = static_cast<ITarkelSkinEvents*>(this);
  } else {
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}

void SkinWindow::Clear() {
  parts_.clear();
  loaded_ = false;
}

HRESULT SkinWindow::OnImageChanged() {
  // A new skin replaces everything the old one gave, also when it has no
  // parts for this window.
  Clear();
  if (!skin_) return S_OK;
  VARIANT list = Info(skin_.Get(), object_id_, u"Window/PartsList");
  if (list.vt != VT_BSTR) return S_OK;
  for (std::u16string& id : SplitPartsList(BstrView(list.bstrVal))) {
    Part part;
    part.picture = LoadItemPicture(skin_.Get(), id, u"Picture/Image/Source");
    part.mask = LoadItemPicture(skin_.Get(), id, u"Picture/Image/Mask");
    part.id = std::move(id);
    parts_.push_back(std::move(part));
  }
  VariantClear(&list);
  loaded_ = true;
  return S_OK;
}

HRESULT SkinWindow::OnLayoutChanged(BSTR owner_id) {
  if (!window_ || !IsWindow(window_) || BstrView(owner_id) != object_id_ || !loaded_ || !skin_) return S_OK;
  HRGN region = 0;
  for (Part& part : parts_) {
    RECT rect{};
    skin_->GetRect(Bstr(part.id).Get(), &rect);
    part.rect = rect;
    part.laid_out = true;
    HRGN part_region = 0;
    // A mask with a bitmap gives its black pixels scaled to the rectangle, no mask gives the whole
    // rectangle, and a mask without a bitmap adds nothing.
    if (const HBITMAP mask = PictureBitmap(part.mask.Get())) {
      BitmapToRegion(mask, &part_region, &rect);
      // The region is relative to the part's corner. In a part from (100, 200) to (110, 210), a 2
      // x 2 mask with only its top-left pixel black gives 0 to 9 each way, moved here to (100,
      // 200)-(109, 209).
      if (part_region) OffsetRgn(part_region, rect.left, rect.top);
    } else if (!part.mask) {
      part_region = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    }
    if (!part_region) continue;
    if (!region) {
      region = part_region;
    } else {
      CombineRgn(region, region, part_region, RGN_OR);
      DeleteObject(part_region);
    }
  }
  if (auto_size_ && region) {
    RECT box{};
    GetRgnBox(region, &box);
    // The far edges are used, not the box's width and height: parts from 10 to 60 need a window 60
    // wide, as their coordinates start at the window's corner. This comes before SetWindowRgn,
    // after which the region belongs to the system.
    SetWindowPos(window_, 0, 0, 0, box.right, box.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
  // The window owns the region now; without parts it loses its old one.
  if (!SetWindowRgn(window_, region, FALSE) && region) DeleteObject(region);
  return S_OK;
}

HRESULT SkinWindow::SetObjectID(BSTR id) {
  object_id_ = BstrView(id);
  return S_OK;
}

HRESULT SkinWindow::SetAutoSize(BOOL auto_size) {
  auto_size_ = auto_size != FALSE;
  return S_OK;
}

HRESULT SkinWindow::IsLoaded(bool* loaded) {
  if (!loaded) return E_POINTER;
  *loaded = loaded_;
  return S_OK;
}

HRESULT SkinWindow::SetSkin(IUnknown* skin) {
  return ChangeSkin(skin, static_cast<ITarkelSkinEvents*>(this), &skin_, &cookie_);
}

HRESULT SkinWindow::Paint(HDC dc) {
  gdi::ScopedDC memory(CreateCompatibleDC(dc));
  if (!memory) return S_OK;
  // Parts are drawn in list order, so a later one covers those before it.
  for (const Part& part : parts_) {
    const HBITMAP bitmap = PictureBitmap(part.picture.Get());
    BITMAP size{};
    if (!bitmap || !GetObject(bitmap, sizeof size, &size)) continue;
    gdi::ScopedSelection selected(memory.get(), bitmap);
    if (!selected) continue;
    StretchBlt(dc, part.rect.left, part.rect.top, part.rect.right - part.rect.left, part.rect.bottom - part.rect.top,
               memory.get(), 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
  }
  return S_OK;
}

// An unknown part, or one with no layout yet, gives S_OK and an empty rectangle; with duplicate
// ids the first one laid out counts.
HRESULT SkinWindow::GetPartRect(BSTR part_id, RECT* rect) {
  if (!rect) return E_POINTER;
  *rect = RECT{};
  if (!loaded_) return S_OK;
  for (const Part& part : parts_) {
    if (part.laid_out && part.id == BstrView(part_id)) {
      *rect = part.rect;
      break;
    }
  }
  return S_OK;
}

bool SkinWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_SIZE: {
      // Windows behind a shaped window show through it: they repaint too.
      RECT bounds{};
      if (window_ && GetWindowRect(window_, &bounds)) InvalidateRect(0, &bounds, FALSE);
      *result = 0;
      return true;
    }
    case WM_ERASEBKGND:
    case WM_NCPAINT: *result = 0; return true;
    case WM_NCCALCSIZE:
      if (!loaded_) return false;
      if (wparam) {
        // The client area is the new window rectangle (the first of the three).
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        params->rgrc[2] = params->rgrc[0];
        *result = kValidRects;
      } else {
        *result = 0;
      }
      return true;
    // TRUE lets the activation change go on while the default caption drawing is skipped.
    case WM_NCACTIVATE: *result = TRUE; return true;
    default: return false;
  }
}

}  // namespace skin_window
