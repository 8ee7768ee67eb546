// OLE pictures: the picture interfaces and the description a picture is
// created from.
#pragma once

#include <automation/dispatch.h>
#include <gdi/types.h>

struct IStream;

using OLE_HANDLE = UINT;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

inline constexpr SHORT PICTYPE_UNINITIALIZED = -1;
inline constexpr SHORT PICTYPE_NONE = 0;
inline constexpr SHORT PICTYPE_BITMAP = 1;
inline constexpr SHORT PICTYPE_METAFILE = 2;
inline constexpr SHORT PICTYPE_ICON = 3;
inline constexpr SHORT PICTYPE_ENHMETAFILE = 4;

struct PICTDESC {
  UINT cbSizeofstruct;
  UINT picType;
  union {
    struct {
      HBITMAP hbitmap;
      HPALETTE hpal;
    } bmp;
    struct {
      HICON hicon;
    } icon;
  };
};

struct IPicture : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x7BF80980, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
  using base_type = IUnknown;
  virtual HRESULT get_Handle(OLE_HANDLE* pHandle) = 0;
  virtual HRESULT get_hPal(OLE_HANDLE* phPal) = 0;
  virtual HRESULT get_Type(SHORT* pType) = 0;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* pWidth) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* pHeight) = 0;
  virtual HRESULT Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                         OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                         LPCRECT pRcWBounds) = 0;
  virtual HRESULT set_hPal(OLE_HANDLE hPal) = 0;
  virtual HRESULT get_CurDC(HDC* phDC) = 0;
  virtual HRESULT SelectPicture(HDC hDCIn, HDC* phDCOut, OLE_HANDLE* phBmpOut) = 0;
  virtual HRESULT get_KeepOriginalFormat(BOOL* pKeep) = 0;
  virtual HRESULT put_KeepOriginalFormat(BOOL keep) = 0;
  virtual HRESULT PictureChanged() = 0;
  virtual HRESULT SaveAsFile(IStream* pStream, BOOL fSaveMemCopy, LONG* pCbSize) = 0;
  virtual HRESULT get_Attributes(DWORD* pDwAttr) = 0;
};

struct IPictureDisp : IDispatch {
  COM_DECLARE_INTERFACE_ID(0x7BF80981, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
  using base_type = IDispatch;
};
