// OLE pictures: the picture interfaces, the description a picture is created
// from, and creating pictures over drawing handles or from picture files.
#pragma once

#include <automation/dispatch.h>
#include <gdi/metafile.h>
#include <gdi/types.h>
#include <ole/color.h>

#include <string>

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

inline constexpr DWORD PICTURE_SCALABLE = 0x1;
inline constexpr DWORD PICTURE_TRANSPARENT = 0x2;

// 20 bytes: every handle is a 32-bit identifier and every extent a 32-bit
// HIMETRIC value.

struct PICTDESC {
  UINT cbSizeofstruct;
  UINT picType;
  union {
    struct {
      HBITMAP hbitmap;
      HPALETTE hpal;
    } bmp;
    struct {
      HMETAFILE hmeta;
      LONG xExt;
      LONG yExt;
    } wmf;
    struct {
      HICON hicon;
    } icon;
    struct {
      HENHMETAFILE hemf;
    } emf;
  };
};
static_assert(sizeof(PICTDESC) == 20);

struct IPicture : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x7BF80980, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
  using base_type = IUnknown;
  virtual HRESULT get_Handle(OLE_HANDLE* pHandle) = 0;
  virtual HRESULT get_hPal(OLE_HANDLE* phPal) = 0;
  virtual HRESULT get_Type(SHORT* pType) = 0;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* pWidth) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* pHeight) = 0;
  virtual HRESULT Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                         OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT pRcWBounds) = 0;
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

// Picture sizes are kept in HIMETRIC (0.01 mm) at 96 pixels per inch.
LONG PixelsToHimetric(LONG pixels);

// A picture over a bitmap (PICTYPE_BITMAP), an icon (PICTYPE_ICON) or nothing
// (PICTYPE_NONE, or a null description, which makes an uninitialised
// picture). Its size is the bitmap's or the icon's; Render stretches a bitmap
// and draws an icon's mask then its image (DrawIconEx). Icons answer
// PICTURE_TRANSPARENT among the attributes, bitmaps none. With fOwn the
// picture deletes the bitmap or destroys the icon when its last reference
// goes. E_INVALIDARG for a wrong cbSizeofstruct, an unknown type, or a handle
// the drawing layer does not know; E_NOTIMPL for metafiles, which nothing
// here plays back.
HRESULT OleCreatePictureIndirect(const PICTDESC* desc, REFIID riid, BOOL fOwn, void** ppv);

// Loads a BMP (1, 4, 8 or 24 bits, uncompressed or BI_RLE8) or the first image
// of a GIF from a file into a bitmap picture, or the largest (then deepest)
// image of an ICO file into an icon picture; the picture owns the handle.
// `path` is a file path or a "file://" URL. E_POINTER, E_INVALIDARG for a
// null path, CTL_E_PATHFILEACCESSERROR for a file that cannot be read,
// CTL_E_INVALIDPICTURE for anything that is not a supported picture.
inline constexpr HRESULT CTL_E_PATHFILEACCESSERROR = static_cast<HRESULT>(0x800A004B);
inline constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1);
HRESULT OleLoadPicturePath(LPCOLESTR path, IUnknown* caller, DWORD reserved, OLE_COLOR background, REFIID riid,
                           void** ppv);

namespace ole {

// The image of the ".ico" file at `path` (UTF-8) whose width is nearest to
// `size` pixels, then the deepest, as an icon picture that owns its handle:
// a program's icon in the large (32) or small (16) size. Errors as
// OleLoadPicturePath, and CTL_E_INVALIDPICTURE for a file that is no icon.
HRESULT LoadIconPicture(const std::string& path, int size, REFIID riid, void** ppv);

}  // namespace ole
