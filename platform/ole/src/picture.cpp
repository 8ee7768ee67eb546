// The platform's picture object over a bitmap or an icon, and loading pictures
// from files.
#include "image.h"

#include <automation/variant.h>
#include <com/guarded.h>
#include <com/object.h>
#include <com/out_param.h>
#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <kernel/codepage.h>
#include <kernel/regular_file.h>
#include <ole/muldiv.h>
#include <ole/picture.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace ole {
namespace {

// Frees a handle of a picture type this layer makes pictures over.
void FreeHandle(SHORT type, OLE_HANDLE handle) {
  if (type == PICTYPE_BITMAP) DeleteObject(handle);
  if (type == PICTYPE_ICON) DestroyIcon(handle);
}

// Script reaches a picture's properties by these names, ignoring case.
struct PictureProperty {
  const char16_t* name;
  DISPID id;
};
// The ids are the ones Invoke switches on, so a name added here needs a case there.
constexpr PictureProperty kPictureProperties[] = {
    {u"Handle", 0}, {u"hPal", 2}, {u"Type", 3}, {u"Width", 4}, {u"Height", 5}};

// Folds only a to z, whatever the locale: hpal matches hPal, while letters outside ASCII must be
// equal.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// Type, handle and size are fixed at construction and need no lock; the mutex guards the palette
// and the keep-format flag, which callers can change. The size is kept in HIMETRIC, as IPicture
// reports it, and source rectangles become pixels only when a bitmap is drawn.
class StdPicture : public com::Object<IPicture, IPictureDisp> {
 public:
  StdPicture(SHORT type, OLE_HANDLE handle, HPALETTE palette, LONG width, LONG height)
      : type_(type), handle_(handle), palette_(palette), width_(width), height_(height) {}

  // Set once the picture has been handed out, so that a failed creation never
  // frees the caller's handle.
  void TakeOwnership() { own_ = true; }

  HRESULT get_Handle(OLE_HANDLE* out) override { return com::CopyOut(handle_, out); }
  HRESULT get_hPal(OLE_HANDLE* out) override {
    std::lock_guard lock(mutex_);
    return com::CopyOut(palette_, out);
  }
  HRESULT get_Type(SHORT* out) override { return com::CopyOut(type_, out); }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* out) override { return com::CopyOut(width_, out); }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* out) override { return com::CopyOut(height_, out); }

  // A bitmap's source rectangle is in HIMETRIC with its origin at the bottom
  // left, so the whole picture upright is (0, height, width, -height). An
  // icon is drawn whole, its mask then its image.
  HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC src_x, OLE_YPOS_HIMETRIC src_y,
                 OLE_XSIZE_HIMETRIC src_cx, OLE_YSIZE_HIMETRIC src_cy, LPCRECT) override {
    switch (type_) {
      // An empty picture draws nothing and succeeds, while an uninitialised one reaches the
      // default and fails.
      case PICTYPE_NONE: return S_OK;
      case PICTYPE_BITMAP: return RenderBitmap(dc, x, y, cx, cy, src_x, src_y, src_cx, src_cy);
      case PICTYPE_ICON: return DrawIconEx(dc, x, y, handle_, cx, cy, 0, 0, DI_NORMAL) ? S_OK : E_FAIL;
      default: return E_FAIL;
    }
  }
  HRESULT set_hPal(OLE_HANDLE palette) override {
    std::lock_guard lock(mutex_);
    palette_ = palette;
    return S_OK;
  }
  HRESULT get_CurDC(HDC* out) override { return com::CopyOut(HDC{0}, out); }
  HRESULT SelectPicture(HDC, HDC*, OLE_HANDLE*) override { return E_NOTIMPL; }
  HRESULT get_KeepOriginalFormat(BOOL* out) override {
    std::lock_guard lock(mutex_);
    return com::CopyOut(keep_original_format_, out);
  }
  HRESULT put_KeepOriginalFormat(BOOL keep) override {
    std::lock_guard lock(mutex_);
    keep_original_format_ = keep;
    return S_OK;
  }
  HRESULT PictureChanged() override { return S_OK; }
  HRESULT SaveAsFile(IStream*, BOOL, LONG*) override { return E_NOTIMPL; }
  // Icons have transparent parts; neither kind scales other than by stretching.
  HRESULT get_Attributes(DWORD* out) override {
    return com::CopyOut(type_ == PICTYPE_ICON ? PICTURE_TRANSPARENT : DWORD{0}, out);
  }

  // IPictureDisp: the read-only properties, for script and for callers that
  // hand pictures out as IDispatch.
  HRESULT GetTypeInfoCount(UINT* count) override { return com::CopyOut(UINT{0}, count); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      // Each id starts as unknown, so one bad name fails the call while the other names still get
      // their ids. A null name counts as unknown.
      ids[i] = DISPID_UNKNOWN;
      for (const PictureProperty& p : kPictureProperties)
        if (names[i] && SameNameIgnoringCase(names[i], p.name)) ids[i] = p.id;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    // Tests the bit rather than the whole value, because script engines may ask for a property
    // with DISPATCH_METHOD and DISPATCH_PROPERTYGET together.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    VARIANT value;
    VariantInit(&value);
    std::lock_guard lock(mutex_);
    switch (id) {
      case 0: value.vt = VT_I4, value.lVal = static_cast<LONG>(handle_); break;
      case 2: value.vt = VT_I4, value.lVal = static_cast<LONG>(palette_); break;
      case 3: value.vt = VT_I2, value.iVal = type_; break;
      case 4: value.vt = VT_I4, value.lVal = width_; break;
      case 5: value.vt = VT_I4, value.lVal = height_; break;
      default: return DISP_E_MEMBERNOTFOUND;
    }
    if (result) *result = value;
    return S_OK;
  }

 protected:
  ~StdPicture() override {
    if (own_) FreeHandle(type_, handle_);
  }

 private:
  HRESULT RenderBitmap(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC src_x, OLE_YPOS_HIMETRIC src_y,
                       OLE_XSIZE_HIMETRIC src_cx, OLE_YSIZE_HIMETRIC src_cy) {
    // The bitmap becomes a blit source by being selected into a memory DC. The selection is
    // declared after the DC and so is destroyed first, while the DC still exists.
    const gdi::ScopedDC memory(CreateCompatibleDC(dc));
    if (!memory) return E_FAIL;
    const gdi::ScopedSelection selected(memory.get(), handle_);
    // Turns the bottom-left origin into GDI's top-left one. For a picture 2540 high (96 pixels)
    // drawn whole, src_y is 2540 and src_cy is -2540: the top becomes 2540 - 2540 = 0 and the
    // height -(-96) = 96, so the rows come out upright.
    const BOOL drawn = selected && StretchBlt(dc, x, y, cx, cy, memory.get(), ToPixels(src_x),
                                              ToPixels(height_ - src_y), ToPixels(src_cx), -ToPixels(src_cy), SRCCOPY);
    return drawn ? S_OK : E_FAIL;
  }
  static int ToPixels(LONG himetric) { return MulDiv(himetric, 96, 2540); }

  const SHORT type_;
  const OLE_HANDLE handle_;
  std::mutex mutex_;
  HPALETTE palette_;
  const LONG width_;
  const LONG height_;
  bool own_ = false;
  BOOL keep_original_format_ = TRUE;
};

// A picture's size in pixels: a bitmap's, or an icon's (its colour image's,
// or half its mask's height for a monochrome icon); nullopt for a handle the
// drawing layer does not know.
std::optional<SIZE> PixelSize(SHORT type, OLE_HANDLE handle) {
  BITMAP info{};
  if (type == PICTYPE_BITMAP) {
    if (!GetObject(handle, sizeof info, &info)) return std::nullopt;
    return SIZE{info.bmWidth, info.bmHeight};
  }
  if (type != PICTYPE_ICON) return SIZE{0, 0};
  ICONINFO icon{};
  if (!GetIconInfo(handle, &icon)) return std::nullopt;
  // GetIconInfo hands out new copies of both bitmaps, which are the caller's to delete; the scoped
  // objects see to that on both returns below.
  const gdi::ScopedObject color(icon.hbmColor);
  const gdi::ScopedObject mask(icon.hbmMask);
  if (!GetObject(color ? color.get() : mask.get(), sizeof info, &info)) return std::nullopt;
  // A monochrome icon holds its AND and XOR masks one above the other in a single bitmap, so a 32
  // by 64 mask means a 32 by 32 icon.
  return SIZE{info.bmWidth, icon.hbmColor ? info.bmHeight : info.bmHeight / 2};
}

HRESULT MakePicture(SHORT type, OLE_HANDLE handle, HPALETTE palette, bool own, REFIID riid, void** ppv) {
  std::optional<SIZE> size = PixelSize(type, handle);
  if (!size) return E_INVALIDARG;
  com::ComPtr<StdPicture> picture =
      com::Make<StdPicture>(type, handle, palette, PixelsToHimetric(size->cx), PixelsToHimetric(size->cy));
  if (!picture) return E_OUTOFMEMORY;
  HRESULT hr = picture->QueryInterface(riid, ppv);
  // Ownership passes last. If QueryInterface fails, the picture goes away with own_ still false
  // and the handle stays with the caller.
  if (SUCCEEDED(hr) && own) picture->TakeOwnership();
  return hr;
}

// A picture owning `handle`, which was made for it and is freed if the
// picture cannot be made.
HRESULT MakeOwnedPicture(SHORT type, OLE_HANDLE handle, REFIID riid, void** ppv) {
  if (!handle) return E_OUTOFMEMORY;
  HRESULT hr = MakePicture(type, handle, 0, true, riid, ppv);
  // A failed MakePicture has not taken the handle, so freeing it here cannot free it twice.
  if (FAILED(hr)) FreeHandle(type, handle);
  return hr;
}

// An icon from a decoded image; the bitmaps it is made from are copied.
HICON CreateIconFromImage(const IconImage& image) {
  const gdi::ScopedObject color(CreateBitmapFromImage(image.color));
  const gdi::ScopedObject mask(CreateBitmapFromImage(image.mask));
  const ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
  // If either bitmap could not be made the result is 0, which MakeOwnedPicture reports as out of
  // memory.
  return color && mask ? CreateIconIndirect(&info) : 0;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  // Far more than any picture we decode can need; the path may name anything.
  constexpr size_t kMaxPictureFileBytes = size_t{256} * 1024 * 1024;
  std::string bytes;
  if (!kernel::ReadRegularFile(path.c_str(), kMaxPictureFileBytes, &bytes, kernel::Links::kFollow)) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The bytes are the directory's reserved word 0 and type 1, low byte first. DecodeIco checks both
// again and also refuses a count of 0.
bool IsIconFile(std::span<const uint8_t> bytes) {
  constexpr uint8_t kIconHeader[] = {0, 0, 1, 0};
  return bytes.size() >= 4 && std::memcmp(bytes.data(), kIconHeader, 4) == 0;
}

// The kind is told by the first bytes, so the file's extension does not matter. Icons are tested
// for before this is called, since they decode to an IconImage instead.
std::optional<DibImage> DecodePictureFile(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes);
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "GIF", 3) == 0) return DecodeGif(bytes);
  return std::nullopt;
}

}  // namespace

}  // namespace ole

namespace ole {

HRESULT LoadIconPicture(const std::string& path, int size, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return com::Guarded([&]() -> HRESULT {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return CTL_E_PATHFILEACCESSERROR;
    // size is the wanted width: DecodeIco takes the image nearest to it, or the largest for 0 or
    // less. A file that is not an icon gets the same error as one that cannot be decoded.
    auto icon = IsIconFile(*bytes) ? DecodeIco(*bytes, size) : std::nullopt;
    if (!icon) return CTL_E_INVALIDPICTURE;
    return MakeOwnedPicture(PICTYPE_ICON, CreateIconFromImage(*icon), riid, ppv);
  });
}

}  // namespace ole

// An inch is 2540 units, so 48 pixels give 1270. Single pixels survive the way back through
// ToPixels: 1 pixel becomes 26 units, and 26 x 96 / 2540 = 0.98 rounds to 1.
LONG PixelsToHimetric(LONG pixels) { return MulDiv(pixels, 2540, 96); }

HRESULT OleCreatePictureIndirect(const PICTDESC* desc, REFIID riid, BOOL fOwn, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return com::Guarded([&]() -> HRESULT {
    if (!desc) return ole::MakePicture(PICTYPE_UNINITIALIZED, 0, 0, false, riid, ppv);
    if (desc->cbSizeofstruct != sizeof(PICTDESC)) return E_INVALIDARG;
    switch (static_cast<SHORT>(desc->picType)) {
      case PICTYPE_NONE: return ole::MakePicture(PICTYPE_NONE, 0, 0, false, riid, ppv);
      case PICTYPE_BITMAP:
        // With fOwn set the picture frees the bitmap at its end, but only if this call succeeds;
        // after a failure the caller still owns it. The palette is stored and not freed by the
        // picture.
        return ole::MakePicture(PICTYPE_BITMAP, desc->bmp.hbitmap, desc->bmp.hpal, fOwn != FALSE, riid, ppv);
      case PICTYPE_ICON: return ole::MakePicture(PICTYPE_ICON, desc->icon.hicon, 0, fOwn != FALSE, riid, ppv);
      case PICTYPE_METAFILE:
      case PICTYPE_ENHMETAFILE: return E_NOTIMPL;
      default: return E_INVALIDARG;
    }
  });
}

HRESULT OleLoadPicturePath(LPCOLESTR path, IUnknown*, DWORD, OLE_COLOR, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!path) return E_INVALIDARG;
  return com::Guarded([&]() -> HRESULT {
    std::u16string_view text(path);
    constexpr std::u16string_view kFileScheme = u"file://";
    if (text.starts_with(kFileScheme)) text.remove_prefix(kFileScheme.size());
    auto utf8 = kernel::Utf16ToUtf8(text);
    if (!utf8) return E_INVALIDARG;
    auto bytes = ole::ReadWholeFile(*utf8);
    if (!bytes) return CTL_E_PATHFILEACCESSERROR;
    // Icons need their own decoder and picture type, so they are split off first. With no width
    // given, DecodeIco takes the largest image.
    if (ole::IsIconFile(*bytes)) {
      auto icon = ole::DecodeIco(*bytes);
      if (!icon) return CTL_E_INVALIDPICTURE;
      return ole::MakeOwnedPicture(PICTYPE_ICON, ole::CreateIconFromImage(*icon), riid, ppv);
    }
    auto image = ole::DecodePictureFile(*bytes);
    if (!image) return CTL_E_INVALIDPICTURE;
    return ole::MakeOwnedPicture(PICTYPE_BITMAP, ole::CreateBitmapFromImage(*image), riid, ppv);
  });
}
