// OLE font objects: a font's face, size, style and character set, readable
// and writable through IFont and, by property name (any case), through
// IFontDisp.
#pragma once

#include <automation/dispatch.h>
#include <gdi/text.h>
#include <gdi/types.h>

struct TEXTMETRICOLE;

struct IFont : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xBEF6E002, 0xA874, 0x101A, 0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
  using base_type = IUnknown;
  virtual HRESULT get_Name(BSTR* pName) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Size(CY* pSize) = 0;
  virtual HRESULT put_Size(CY size) = 0;
  virtual HRESULT get_Bold(BOOL* pBold) = 0;
  virtual HRESULT put_Bold(BOOL bold) = 0;
  virtual HRESULT get_Italic(BOOL* pItalic) = 0;
  virtual HRESULT put_Italic(BOOL italic) = 0;
  virtual HRESULT get_Underline(BOOL* pUnderline) = 0;
  virtual HRESULT put_Underline(BOOL underline) = 0;
  virtual HRESULT get_Strikethrough(BOOL* pStrikethrough) = 0;
  virtual HRESULT put_Strikethrough(BOOL strikethrough) = 0;
  virtual HRESULT get_Weight(SHORT* pWeight) = 0;
  virtual HRESULT put_Weight(SHORT weight) = 0;
  virtual HRESULT get_Charset(SHORT* pCharset) = 0;
  virtual HRESULT put_Charset(SHORT charset) = 0;
  virtual HRESULT get_hFont(HFONT* phFont) = 0;
  virtual HRESULT Clone(IFont** ppFont) = 0;
  virtual HRESULT IsEqual(IFont* pFontOther) = 0;
  virtual HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) = 0;
  virtual HRESULT QueryTextMetrics(TEXTMETRICOLE* pTM) = 0;
  virtual HRESULT AddRefHfont(HFONT hFont) = 0;
  virtual HRESULT ReleaseHfont(HFONT hFont) = 0;
  virtual HRESULT SetHdc(HDC hDC) = 0;
};

// Properties Name (0), Size (2), Bold (3), Italic (4), Underline (5),
// Strikethrough (6), Weight (7) and Charset (8).
struct IFontDisp : IDispatch {
  COM_DECLARE_INTERFACE_ID(0xBEF6E003, 0xA874, 0x101A, 0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
  using base_type = IDispatch;
  static const automation::InterfaceInfo& dispatch_info();
};

struct FONTDESC {
  UINT cbSizeofstruct;
  LPOLESTR lpstrName;
  CY cySize;  // points x 10,000
  SHORT sWeight;
  SHORT sCharset;
  BOOL fItalic;
  BOOL fUnderline;
  BOOL fStrikethrough;
};

// A new font object with the description's state (a null description gives
// "System", 8 points, FW_NORMAL). E_INVALIDARG for a wrong cbSizeofstruct.
// Bold reads as a weight of FW_BOLD or more and writes FW_BOLD or FW_NORMAL.
//
// get_hFont makes a drawing-layer font (CreateFontIndirect) from the state at
// 96 pixels per inch (FontHeightAt96Dpi, the weight, italic, underline,
// strikethrough, character set and the face name cut to 31 units) and hands
// out the same handle until a property changes value; then the next call
// makes a new one and the old one is deleted, unless AddRefHfont locked it.
// The object owns its fonts: callers never delete them. AddRefHfont and
// ReleaseHfont count locks on a font this object made and still holds
// (E_INVALIDARG for any other handle); ReleaseHfont of an unlocked font
// answers S_FALSE, and the last ReleaseHfont of a font no longer current
// deletes it. Every font goes with the object, locked or not.
// QueryTextMetrics answers E_NOTIMPL; SetRatio changes no size (fonts are
// always made at 96 pixels per inch).
HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID riid, void** ppv);

// The LOGFONT height of a font of `size` points at 96 pixels per inch: minus
// the em height in pixels (9 points give -12).
LONG FontHeightAt96Dpi(CY size);
