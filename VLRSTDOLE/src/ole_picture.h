// The picture object: one drawing handle (bitmap, metafile, icon or enhanced
// metafile) given once through IInitPicture, its type, size in HIMETRIC and
// palette, deleted on the last Release when the picture owns it. Every method
// runs under one recursive lock per object, also while it calls the advised
// property-notify sinks; a sink that waits for another thread which is itself
// waiting for this picture deadlocks, so sinks must not block.
#pragma once

#include <VLRSTDOLE/VLRSTDOLE.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <kernel/critical_section.h>
#include <ole/persist.h>
#include <ole/property_notify.h>

namespace vlr_stdole {

// The persistence slots follow IPersistStreamInit's layout, but the object
// answers queries for IPersist only.
class OlePicture : public com::Object<IInitPicture, IPicture, com::ConnectionPointContainerImpl>,
                   public IPersistStreamInit {
  using Base = com::Object<IInitPicture, IPicture, com::ConnectionPointContainerImpl>;

 public:
  OlePicture();

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return Base::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return Base::AddRef(); }
  ULONG Release() override { return Base::Release(); }

  // IInitPicture
  HRESULT Init(PICTDESC* lpPictDesc, LONG fOwn) override;

  // IPersist and the stream persistence slots
  HRESULT GetClassID(CLSID* pClassID) override;
  HRESULT IsDirty() override;
  HRESULT Load(IStream* pStm) override;
  HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* pCbSize) override;
  HRESULT InitNew() override;

  // IPicture
  HRESULT get_Handle(OLE_HANDLE* pHandle) override;
  HRESULT get_hPal(OLE_HANDLE* phPal) override;
  HRESULT get_Type(SHORT* pType) override;
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* pWidth) override;
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* pHeight) override;
  HRESULT Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                 OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT pRcWBounds) override;
  HRESULT set_hPal(OLE_HANDLE hPal) override;
  HRESULT get_CurDC(HDC* phDC) override;
  HRESULT SelectPicture(HDC hDCIn, HDC* phDCOut, OLE_HANDLE* phBmpOut) override;
  HRESULT get_KeepOriginalFormat(BOOL* pKeep) override;
  HRESULT put_KeepOriginalFormat(BOOL keep) override;
  HRESULT PictureChanged() override;
  HRESULT SaveAsFile(IStream* pStream, BOOL fSaveMemCopy, LONG* pCbSize) override;
  HRESULT get_Attributes(DWORD* pDwAttr) override;

 protected:
  ~OlePicture() override;
  HRESULT QueryOther(REFIID riid, void** ppv) override;

 private:
  struct State {
    BOOL dirty = FALSE;
    OLE_HANDLE handle = 0;
    SHORT handle_type = PICTYPE_NONE;  // the type `handle` was taken as
    HPALETTE palette = 0;
    SHORT type = PICTYPE_UNINITIALIZED;
    LONG width = 0;
    LONG height = 0;
    BOOL own = FALSE;
    BOOL keep_original_format = TRUE;
    HDC current_dc = 0;
  };

  // Frees the handle when the picture owns it, and clears ownership.
  void ReleaseHandle();
  template <class T, class F>
  HRESULT Read(T* out, F&& value);

  CRITICAL_SECTION lock_;
  State state_;
  com::ConnectionPoint<IPropertyNotifySink> notify_point_;
};

}  // namespace vlr_stdole
