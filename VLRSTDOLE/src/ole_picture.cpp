// The picture object's methods, each under the object's lock.
#include "ole_picture.h"

#include "picture_handle.h"
#include "property_notify.h"

#include <com/guarded.h>
#include <gdi/icon.h>

namespace vlr_stdole {
namespace {

// Property identifiers the sinks hear about.
constexpr DISPID kHandleProperty = 0;
constexpr DISPID kPaletteProperty = 2;

}  // namespace

// The lock is made here because nearly every method enters it. Adding the notify point to the
// container is what lets sinks find it and subscribe.
OlePicture::OlePicture() : notify_point_(GetUnknown()) {
  InitializeCriticalSection(&lock_);
  AddConnectionPoint(&notify_point_);
}

// Takes no lock, since nobody may hold a reference any more. The critical section goes last.
OlePicture::~OlePicture() {
  ReleaseHandle();
  notify_point_.UnadviseAll();
  DeleteCriticalSection(&lock_);
}

// IPersist is reached through IPersistStreamInit, which derives from it. The pointer handed out
// carries its own reference; for other identifiers ppv is left untouched.
HRESULT OlePicture::QueryOther(REFIID riid, void** ppv) {
  if (riid != IPersist::iid) return E_NOINTERFACE;
  *ppv = static_cast<IPersist*>(static_cast<IPersistStreamInit*>(this));
  AddRef();
  return S_OK;
}

// Init and InitNew call this with the lock held. The flag is cleared first, so a second call frees
// nothing. The type passed on is handle_type rather than type, because Init can change type alone:
// an owned bitmap followed by PICTYPE_NONE must still be freed as a bitmap.
void OlePicture::ReleaseHandle() {
  if (!state_.own) return;
  state_.own = FALSE;
  FreeHandle(state_.handle_type, state_.handle);
}

template <class T, class F>
HRESULT OlePicture::Read(T* out, F&& value) {
  // Checked before the lock is taken; value() then runs inside it, so the getters can read the
  // state directly.
  if (!out) return E_POINTER;
  kernel::CriticalSectionLock lock(lock_);
  *out = value();
  return S_OK;
}

// A description the drawing layer cannot describe changes the type only. A
// handle that is taken replaces the earlier one (freed first when owned and
// different) and only then does the ownership flag follow fOwn, so a failed
// Init never makes the picture delete a handle its caller owns.
HRESULT OlePicture::Init(PICTDESC* lpPictDesc, LONG fOwn) {
  if (!lpPictDesc) return E_POINTER;
  kernel::CriticalSectionLock lock(lock_);
  if (lpPictDesc->cbSizeofstruct != sizeof(PICTDESC)) return E_FAIL;
  // picType is unsigned, so a type of -1 arrives as a huge number and is refused by this one
  // comparison.
  if (lpPictDesc->picType > static_cast<UINT>(PICTYPE_ENHMETAFILE)) return E_FAIL;
  const SHORT type = static_cast<SHORT>(lpPictDesc->picType);
  state_.type = type;
  // The earlier handle is kept, and with it its ownership; it is freed by a later Init, by InitNew
  // or by the destructor.
  if (type == PICTYPE_NONE) return S_OK;
  std::optional<DescribedHandle> taken = DescribeHandle(*lpPictDesc);
  if (!taken) return S_OK;
  // The same handle given again must not be freed, as it stays in use. Init(h, TRUE) followed by
  // Init(h, FALSE) keeps h and gives its ownership back to the caller.
  if (taken->handle != state_.handle || type != state_.handle_type) ReleaseHandle();
  state_.handle = taken->handle;
  state_.handle_type = type;
  state_.width = taken->width;
  state_.height = taken->height;
  // Other types leave the earlier palette value in place.
  if (type == PICTYPE_BITMAP) state_.palette = lpPictDesc->bmp.hpal;
  state_.own = fOwn ? TRUE : FALSE;
  return S_OK;
}

HRESULT OlePicture::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = CLSID_OlePicture;
  return S_OK;
}

HRESULT OlePicture::IsDirty() {
  kernel::CriticalSectionLock lock(lock_);
  // S_FALSE is a success code too, so callers have to compare with S_OK.
  return state_.dirty ? S_OK : S_FALSE;
}

HRESULT OlePicture::Load(IStream*) {
  kernel::CriticalSectionLock lock(lock_);
  return E_NOTIMPL;
}

HRESULT OlePicture::Save(IStream*, BOOL) {
  kernel::CriticalSectionLock lock(lock_);
  return E_NOTIMPL;
}

HRESULT OlePicture::GetSizeMax(ULARGE_INTEGER*) { return E_NOTIMPL; }

HRESULT OlePicture::InitNew() {
  kernel::CriticalSectionLock lock(lock_);
  // Comes before the reset, which would otherwise lose the handle and its ownership flag without
  // freeing it.
  ReleaseHandle();
  state_ = State{};
  return S_OK;
}

HRESULT OlePicture::get_Handle(OLE_HANDLE* pHandle) {
  return Read(pHandle, [this] { return state_.handle; });
}

HRESULT OlePicture::get_hPal(OLE_HANDLE* phPal) {
  return Read(phPal, [this] { return state_.palette; });
}

HRESULT OlePicture::get_Type(SHORT* pType) {
  return Read(pType, [this] { return state_.type; });
}

HRESULT OlePicture::get_Width(OLE_XSIZE_HIMETRIC* pWidth) {
  return Read(pWidth, [this] { return state_.width; });
}

HRESULT OlePicture::get_Height(OLE_YSIZE_HIMETRIC* pHeight) {
  return Read(pHeight, [this] { return state_.height; });
}

// Users that show a bitmap blit get_Handle themselves. Nothing is drawn for
// none and metafiles; icons are drawn at the given place and size, and the
// source rectangle is not used.
HRESULT OlePicture::Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC, OLE_YPOS_HIMETRIC,
                           OLE_XSIZE_HIMETRIC, OLE_YSIZE_HIMETRIC, LPCRECT) {
  kernel::CriticalSectionLock lock(lock_);
  switch (state_.type) {
    case PICTYPE_NONE:
    case PICTYPE_METAFILE: return S_OK;
    case PICTYPE_ICON:
      // An icon type without a handle is possible, since Init sets the type before it knows
      // whether the handle can be taken.
      return state_.handle && DrawIconEx(hDC, x, y, state_.handle, cx, cy, 0, 0, DI_NORMAL) ? S_OK : E_FAIL;
    default: return E_FAIL;
  }
}

HRESULT OlePicture::set_hPal(OLE_HANDLE hPal) {
  return com::Guarded([&] {
    kernel::CriticalSectionLock lock(lock_);
    // Sinks are asked before the change and told after it. A refused edit leaves the palette as it
    // was and still answers S_OK, so the caller learns of it only by reading the palette back.
    if (!RequestEdit(*this, kPaletteProperty)) return S_OK;
    state_.palette = hPal;
    NotifyChanged(*this, kPaletteProperty);
    return S_OK;
  });
}

HRESULT OlePicture::get_CurDC(HDC* phDC) {
  if (!phDC) return E_POINTER;
  kernel::CriticalSectionLock lock(lock_);
  if (state_.type != PICTYPE_BITMAP) return E_FAIL;
  *phDC = state_.current_dc;
  return S_OK;
}

HRESULT OlePicture::SelectPicture(HDC hDCIn, HDC* phDCOut, OLE_HANDLE* phBmpOut) {
  if (!phDCOut || !phBmpOut) return E_POINTER;
  // Any device context passed in is refused; the bitmap is never selected into one here.
  if (hDCIn) return E_FAIL;
  kernel::CriticalSectionLock lock(lock_);
  if (state_.type == PICTYPE_BITMAP) {
    *phDCOut = state_.current_dc;
    *phBmpOut = state_.handle;
  }
  // For types other than a bitmap this is reached with both outputs unwritten, so callers should
  // set them beforehand.
  return S_OK;
}

HRESULT OlePicture::get_KeepOriginalFormat(BOOL* pKeep) {
  return Read(pKeep, [this] { return state_.keep_original_format; });
}

HRESULT OlePicture::put_KeepOriginalFormat(BOOL keep) {
  kernel::CriticalSectionLock lock(lock_);
  state_.keep_original_format = keep;
  return S_OK;
}

HRESULT OlePicture::PictureChanged() {
  return com::Guarded([&] {
    kernel::CriticalSectionLock lock(lock_);
    // The caller has already changed the picture, so no sink is asked for permission; they only
    // hear that the handle property changed.
    NotifyChanged(*this, kHandleProperty);
    return S_OK;
  });
}

HRESULT OlePicture::SaveAsFile(IStream*, BOOL, LONG*) { return E_NOTIMPL; }

HRESULT OlePicture::get_Attributes(DWORD* pDwAttr) {
  return Read(pDwAttr, [this] {
    // Icons and both kinds of metafile can leave parts of their area unpainted, so they are
    // reported as transparent as well as scalable.
    bool scalable_only =
        state_.type == PICTYPE_UNINITIALIZED || state_.type == PICTYPE_NONE || state_.type == PICTYPE_BITMAP;
    return scalable_only ? PICTURE_SCALABLE : PICTURE_SCALABLE | PICTURE_TRANSPARENT;
  });
}

}  // namespace vlr_stdole
